#include "xlt_Hypot.h"

LONG xlt_IntHypot(LONG a, LONG b)
{
    // Magnitudes in 64 bits: |INT_MIN| and the squares must not overflow.
    const long long ma = a < 0 ? -static_cast<long long>(a) : a;
    const long long mb = b < 0 ? -static_cast<long long>(b) : b;
    if (ma == 0)
        return static_cast<LONG>(mb);
    if (mb == 0)
        return static_cast<LONG>(ma);
    const long long m = ma < mb ? ma : mb;
    long long r = ma < mb ? mb : ma;
    // (r + k)^2 = r^2 + sum of (2(r + i) + 1): stop once the added part covers m^2.
    const long long target = m * m;
    long long sum = 0;
    while (sum < target) {
        sum += 2 * r + 1;
        ++r;
    }
    return static_cast<LONG>(r);
}
