// The program that owns the one precompiled GoogleTest and GoogleMock every test program reuses.
// It holds no tests; GoogleTest's own main links it.
