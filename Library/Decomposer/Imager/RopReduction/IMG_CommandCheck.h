// Command checks: what a candidate idiom asks of every command drawn in one of its steps
// (colour, shape, no clip). A check walks its step with an evaluator, judges the newest
// command once and keeps that answer, so that candidates can share one check by reference.
// Results are 0 or -1; a failed test is an answer, not an error.
#pragma once
#include <cstdint>

#include "IMG_CommandEvaluator.h"

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandSequence;

struct IMG_CheckResult {
    uint8_t passed;
    IMG_Command* command;  // the command judged
    const char* message;   // null when passed
};

// Type codes.
constexpr int32_t IMG_CHECK_GRAPHICS_COLOR = 1;
constexpr int32_t IMG_CHECK_IMAGE_COLOR = 2;
constexpr int32_t IMG_CHECK_GRAPHICS_SHAPE = 3;
constexpr int32_t IMG_CHECK_IMAGE_SHAPE = 4;
constexpr int32_t IMG_CHECK_EQUALITY = 5;
constexpr int32_t IMG_CHECK_CLIP_USAGE = 6;

struct IMG_CommandCheck {
    int32_t (*compare)(const IMG_CommandCheck* check, const IMG_CommandCheck* other, bool* equal);
    int32_t (*destroy)(IMG_CommandCheck* check);
    int32_t (*evaluate)(IMG_CommandCheck* check, IMG_Command* command, IMG_CheckResult* result);
    IMG_JobContext* context;
    IMG_CommandEvaluator own;  // on the step under test
    IMG_CheckResult cached;
    int32_t type;
    int32_t references;
    // The kind's own test; reference is null for single-command kinds and when the
    // reference step has no further drawing.
    int32_t (*test)(IMG_CommandCheck* check, IMG_Command* command, IMG_Command* reference, IMG_CheckResult* result);
};

// Judges the newest drawing and the state it is drawn in.
struct IMG_CommandCheckSingle {
    IMG_CommandCheck head;
    int32_t patternFlag;  // graphics colour: 0 black, 1 black-and-white pattern
};

// Pairs the n-th drawing of the step with the n-th drawing of a reference step.
struct IMG_CommandCheckPair {
    IMG_CommandCheck head;
    // Which command stands for the newest one.
    int32_t (*pick)(IMG_CommandCheckPair* check, IMG_Command* command, IMG_Command** picked);
    IMG_CommandEvaluator reference;
    uint8_t masks[2];  // image shape: classes forbidden over the reference's white, black pixels
};

// Judges the own step's newest command, or answers from the cache when it was judged.
int32_t IMG_CommandCheck_Evaluate(IMG_CommandCheck* check, IMG_CheckResult* result);
int32_t IMG_CommandCheck_Release(IMG_CommandCheck* check);
// Reference assignment: the slot's old check is released, the new one gains a reference.
int32_t IMG_CommandCheck_Assign(IMG_CommandCheck** slot, IMG_CommandCheck* check);
bool IMG_CommandCheck_IsValid(const IMG_CommandCheck* check);

// What the kinds share.
[[nodiscard]] IMG_CommandCheckSingle* IMG_CommandCheck_NewSingle(IMG_JobContext* context, IMG_CommandSequence* step,
                                                                 const char* typeName, int32_t type,
                                                                 int32_t patternFlag,
                                                                 int32_t (*test)(IMG_CommandCheck*, IMG_Command*,
                                                                                 IMG_Command*, IMG_CheckResult*));
[[nodiscard]] IMG_CommandCheckPair* IMG_CommandCheck_NewPair(
    IMG_JobContext* context, IMG_CommandSequence* step, IMG_CommandSequence* referenceStep, const char* typeName,
    int32_t type, int32_t (*pick)(IMG_CommandCheckPair*, IMG_Command*, IMG_Command**),
    int32_t (*test)(IMG_CommandCheck*, IMG_Command*, IMG_Command*, IMG_CheckResult*));
// The pick of the shape kinds: the newest command itself.
int32_t IMG_CommandCheck_PickNewest(IMG_CommandCheckPair* check, IMG_Command* command, IMG_Command** picked);
int32_t IMG_CommandCheck_Pass(IMG_Command* command, IMG_CheckResult* result);
int32_t IMG_CommandCheck_Fail(IMG_Command* command, const char* message, IMG_CheckResult* result);

[[nodiscard]] IMG_CommandCheck* IMG_CommandCheckClipUsage_Create(IMG_JobContext* context, IMG_CommandSequence* step);
// patternFlag must be 0.
[[nodiscard]] IMG_CommandCheck* IMG_CommandCheckImageColor_Create(IMG_JobContext* context, IMG_CommandSequence* step,
                                                                  int32_t patternFlag);
// patternFlag 0: black; 1: a black-and-white pattern.
[[nodiscard]] IMG_CommandCheck* IMG_CommandCheckGraphicsColor_Create(IMG_JobContext* context,
                                                                     IMG_CommandSequence* step, int32_t patternFlag);
[[nodiscard]] IMG_CommandCheck* IMG_CommandCheckEquality_Create(IMG_JobContext* context, IMG_CommandSequence* step,
                                                                IMG_CommandSequence* referenceStep);
// masks: the pixel classes the image may not have over the reference's white and black pixels.
[[nodiscard]] IMG_CommandCheck* IMG_CommandCheckImageShapeEquality_Create(IMG_JobContext* context,
                                                                          IMG_CommandSequence* step,
                                                                          IMG_CommandSequence* referenceStep,
                                                                          const uint8_t* masks);
[[nodiscard]] IMG_CommandCheck* IMG_CommandCheckGraphicsShapeEquality_Create(IMG_JobContext* context,
                                                                             IMG_CommandSequence* step,
                                                                             IMG_CommandSequence* referenceStep);
