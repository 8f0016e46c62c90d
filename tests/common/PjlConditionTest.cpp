// When a job-attribute record is written: the compare operators on every value type, the join
// codes with the skips they start, entries without values and indirect value lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PjlFixture.h"
#include "ddd_Record.h"
#include "ddm_Value.h"
#include "pjl_Condition.h"
#include "pjl_Header.h"

namespace {

// What pjl_CompareValues must return for one operator code with v below, equal to and above x.
// Codes 1 to 6 are equal, not equal, greater, greater or equal, less, and less or equal. 7, 8, 10,
// 11 and 12 act like equal, while 0, 9 and 13 give -160. Only the low byte counts: 0x101 works as
// 1, and 0x1FF is refused because 0xFF is no operator.
struct OperatorRow {
    int op;
    int whenBelow; // v < x
    int whenEqual;
    int whenAbove; // v > x
};

// v is the condition's value, x the item's.
const OperatorRow kOperators[] = {
    {0, -160, -160, -160}, {1, 0, 1, 0},          {2, 1, 0, 1},          {3, 0, 0, 1},
    {4, 0, 1, 1},          {5, 1, 0, 0},          {6, 1, 1, 0},          {7, 0, 1, 0},
    {8, 0, 1, 0},          {9, -160, -160, -160}, {10, 0, 1, 0},         {11, 0, 1, 0},
    {12, 0, 1, 0},         {13, -160, -160, -160}, {0x101, 0, 1, 0},     {0x1FF, -160, -160, -160},
};

// Keeps the middle value as the item and passes each of the three values in turn as the
// condition's, so one call covers a type with every operator. T must have the size of the DDM
// type, because sizeof(T) is given as the length of both sides. The arguments must be in ascending
// order for that type.
template <typename T>
void expectOperators(WORD type, T below, T middle, T above)
{
    for (const OperatorRow& row : kOperators) {
        EXPECT_EQ(pjl_CompareValues(type, &below, sizeof(T), row.op, type, &middle, sizeof(T)), row.whenBelow)
            << "type " << type << " op " << row.op;
        EXPECT_EQ(pjl_CompareValues(type, &middle, sizeof(T), row.op, type, &middle, sizeof(T)), row.whenEqual)
            << "type " << type << " op " << row.op;
        EXPECT_EQ(pjl_CompareValues(type, &above, sizeof(T), row.op, type, &middle, sizeof(T)), row.whenAbove)
            << "type " << type << " op " << row.op;
    }
}

TEST(PjlConditionTest, NumericTypesCompareByTheOperatorsLowByteWithTheirOwnSign)
{
    // Signed types order -2 below 1; unsigned ones take the same bits as large numbers.
    expectOperators<SHORT>(DDM_TYPE_SHORT, -2, 1, 300);
    // These values tell unsigned from signed reading. As a signed 16-bit number 0x8000 is -32768,
    // so 1 would be above the middle value instead of below it and the ordering operators would
    // give the wrong column. The DWORD and BYTE rows do the same with their own top bit.
    expectOperators<WORD>(DDM_TYPE_WORD, 1, 0x8000, 0xFFFE);
    expectOperators<LONG>(DDM_TYPE_LONG, -70000, 5, 70000);
    // A font field is compared like a LONG, sign included, so it takes the same three values.
    expectOperators<LONG>(DDM_TYPE_FONTFIELD, -70000, 5, 70000);
    expectOperators<DWORD>(DDM_TYPE_DWORD, 1, 0x80000000u, 0xFFFFFFFEu);
    expectOperators<BYTE>(DDM_TYPE_BYTE, 1, 0x80, 0xFE);
}

TEST(PjlConditionTest, FlagsAndTextsTakeOnlyEqualAndNotEqual)
{
    const DWORD on = 1;
    // 1 and 7 are different numbers but both are set flags. They must compare as equal, so the
    // comparison goes by zero or not zero and not by the bits.
    const DWORD alsoOn = 7;
    const DWORD off = 0;
    const char16_t* text = u"Desk";
    const char16_t stored[8] = u"Desk";
    // "Desks" begins with the whole of "Desk", so a comparison that stopped at the end of the
    // shorter text would wrongly call them equal.
    const char16_t other[8] = u"Desks";
    for (int op = 0; op <= 13; ++op) {
        const int flagEqual = pjl_CompareValues(DDM_TYPE_BOOL, &on, 4, op, DDM_TYPE_BOOL, &alsoOn, 4);
        const int flagDiffer = pjl_CompareValues(DDM_TYPE_BOOL, &on, 4, op, DDM_TYPE_BOOL, &off, 4);
        // The lengths are in bytes: 10 for four characters and their terminator, 16 for the whole
        // stored field. They differ although the texts are equal, so what follows the terminator
        // does not count.
        const int textEqual = pjl_CompareValues(DDM_TYPE_STRING, text, 10, op, DDM_TYPE_STRING, stored, sizeof stored);
        const int textDiffer = pjl_CompareValues(DDM_TYPE_STRING, text, 10, op, DDM_TYPE_STRING, other, sizeof other);
        if (op == 1 || op == 2) {
            EXPECT_EQ(flagEqual, op == 1 ? 1 : 0) << op;
            EXPECT_EQ(flagDiffer, op == 1 ? 0 : 1) << op;
            EXPECT_EQ(textEqual, op == 1 ? 1 : 0) << op;
            EXPECT_EQ(textDiffer, op == 1 ? 0 : 1) << op;
        } else {
            // Every other operator is refused for both types, including 7, 8, 10, 11 and 12, which
            // the numeric types take as equal.
            for (int r : {flagEqual, flagDiffer, textEqual, textDiffer})
                EXPECT_EQ(r, kPjlOperatorForType) << op;
        }
    }
    // A stored text that fills its field without a terminator is read within the field only.
    const char16_t full[4] = {u'D', u'e', u's', u'k'};
    EXPECT_EQ(pjl_CompareValues(DDM_TYPE_STRING, text, 10, 1, DDM_TYPE_STRING, full, sizeof full), 1);
}

TEST(PjlConditionTest, TypesAndSizesThatDoNotFitAreRefused)
{
    const DWORD four = 4;
    const WORD two = 2;
    // Both types are 2 bytes wide and hold the same bits, yet they are not converted into each
    // other: the type codes themselves have to match.
    EXPECT_EQ(pjl_CompareValues(DDM_TYPE_WORD, &two, 2, 1, DDM_TYPE_SHORT, &two, 2), kPjlTypeMismatch);
    EXPECT_EQ(pjl_CompareValues(7, &four, 4, 1, 7, &four, 4), kPjlBadType);
    // A LOGFONT gets the same answer as the type code 7 above: a type that cannot be compared is
    // refused even when both sides agree on it.
    EXPECT_EQ(pjl_CompareValues(DDM_TYPE_LOGFONT, &four, 4, 1, DDM_TYPE_LOGFONT, &four, 4), kPjlBadType);
    // The size is checked against the type on either side. Here the condition's WORD is 4 bytes
    // long, in the next line the item's LONG has only 2, and after that the condition's flag has 2
    // instead of 4.
    EXPECT_EQ(pjl_CompareValues(DDM_TYPE_WORD, &four, 4, 1, DDM_TYPE_WORD, &two, 2), kPjlSizeForType);
    EXPECT_EQ(pjl_CompareValues(DDM_TYPE_LONG, &four, 4, 1, DDM_TYPE_LONG, &two, 2), kPjlSizeForType);
    EXPECT_EQ(pjl_CompareValues(DDM_TYPE_BOOL, &four, 2, 1, DDM_TYPE_BOOL, &four, 4), kPjlSizeForType);
}

// A kind-15 record in memory whose entries compare item 18 (5) with 5 (true) or 6 (false).
class Conditions {
public:
    // Each entry takes three characters, a letter, the join digit and a space. The loop only needs
    // the first two to be there, so the last entry can go without its space and an empty text
    // gives no entries.
    explicit Conditions(const std::string& entries)
    {
        const WORD five = 5;
        EXPECT_EQ(ddm_SetValue(18, devmode.data(), nullptr, DDM_TYPE_SHORT, 2, &five), DMA_OK);
        // "T1 F4": truth and join code per entry; "x" an entry without values.
        for (size_t i = 0; i + 1 < entries.size(); i += 3) {
            // Zeroed first, so an 'x' entry keeps an operand with a count of 0 and no data, while
            // its operator and join code are set like those of the others.
            DddJoinedCondition c{};
            c.entry.ddmId = 18;
            c.entry.op = 1;
            c.join = static_cast<BYTE>(entries[i + 1] - '0');
            if (entries[i] != 'x') {
                c.entry.operand.type = DDM_TYPE_SHORT;
                c.entry.operand.length = 2;
                c.entry.operand.count = 1;
                // The operand points into this object's own values: 5 equals the item and makes
                // the entry true, 6 makes it false. A copied Conditions would still point into the
                // original, so use the object where it was built.
                c.entry.operand.data = entries[i] == 'T' ? &values[0] : &values[1];
            }
            list.push_back(c);
        }
        record.kind = 15;
        // Count and pointer are taken after the loop because push_back can move the vector's
        // storage. An entry added later would not reach the record.
        record.jobAttr.conditions.count = static_cast<WORD>(list.size());
        record.jobAttr.conditions.items = list.data();
    }
    // Returns 1 or 0 for the whole list, or an error code such as kPjlBadJoin. The null argument
    // stands for the PrinterData block, which item 18 does not need.
    int test() { return pjl_TestAttrCondition(&record, devmode.data(), nullptr); }

    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    SHORT values[2] = {5, 6};
    std::vector<DddJoinedCondition> list;
    DddRecord record{};
};

// Code 1 goes on after true and skips after false, code 2 the other way round. Code 3 ends a
// group: true gives 1 at once, false starts the next group. Code 4 ends the list with the entry's
// result, and code 6 with its inverse. Code 5 inverts as well, going on after false. In "F1 T3 T4"
// the false first entry skips the rest of its group, and T4 alone decides the 1.
TEST(PjlConditionTest, JoinCodesCombineEntriesAndTheirSkipsStopWhereTheyShould)
{
    struct Row {
        const char* entries;
        int result;
        const char* why;
    };
    const Row rows[] = {
        {"", 1, "no entries"},
        {"T1 T4", 1, "and: both true"},
        {"T1 F4", 0, "and: second false"},
        {"F1 T4", 0, "and: false skips to the list end and evaluation ends after it"},
        {"F1 T3 T4", 1, "and: false skips its group; the next group decides"},
        {"F1 T5 T4", 1, "skip stops at once on code 5 with status false; evaluation goes on after it"},
        {"F1 F6", 0, "and-not: false skips past the negated list end"},
        {"F2 T4", 1, "or: false goes on"},
        {"T2 F4", 1, "or: true skips to the list end with status true"},
        {"T2 F3 F4", 1, "or: a skip that ends on a group end gives 1 at once"},
        {"T2 F1 F4", 0, "or: the skip stops on the stop code 1 and evaluation goes on after it"},
        {"T2 T6", 0, "or: a skip ending on a negated list end gives the inverted status"},
        {"T2 F5 T3 F4", 1, "or: code 5 with status true passes to the group end, which gives 1"},
        {"T3", 1, "group end true"},
        {"F3", 0, "group end false and nothing after it"},
        {"F3 T4", 1, "group end false goes on with the next group"},
        {"T4", 1, "list end"},
        {"F4 T4", 0, "list end gives its result"},
        {"T5 T4", 0, "code 5 inverts: false passes to the list end"},
        {"F5 T4", 1, "code 5 inverts: true goes on"},
        {"F5 F3 T4", 1, "code 5 true, group false, next group true"},
        {"T5 T3 T4", 1, "code 5 false passes its group; the next group decides"},
        {"T6", 0, "negated list end"},
        {"F6", 1, "negated list end"},
        {"T1 T6", 0, "and-not"},
        {"T0", kPjlBadJoin, "join code 0"},
        {"T7", kPjlBadJoin, "join code 7"},
        {"x4", 0, "an entry without values is false"},
        {"x1 T4", 0, "an entry without values is false and skips"},
    };
    for (const Row& row : rows) {
        // A new object for each row gives it its own settings block and entry list, so no row
        // depends on the one before it.
        Conditions c(row.entries);
        EXPECT_EQ(c.test(), row.result) << row.entries << ": " << row.why;
    }
}

TEST(PjlConditionTest, EntryValueListsAndItemErrors)
{
    // Operator 2 with the values {1, 2}: every value must differ (true for 3, false for 2); any
    // other operator takes the first match.
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    SHORT values[2] = {1, 2};
    DddJoinedCondition c{};
    c.entry.ddmId = 18;
    c.entry.operand = {DDM_TYPE_SHORT, 2, values, 2, FALSE};
    c.join = 4;
    DddRecord record{};
    record.kind = 15;
    // The record holds the address of c, so the operator, item and operand changed further down
    // take effect without rebuilding the record.
    record.jobAttr.conditions = {1, &c};
    struct Row {
        int op;
        SHORT item;
        int result;
    };
    // The condition's value stands on the left of the operator. Operator 3 with item 0 asks 1 > 0
    // and is true at the first value; with item 5 neither 1 nor 2 is greater, so it is false.
    // Operator 1 with item 2 fails on the value 1 and matches on the second.
    const Row rows[] = {{2, 3, 1}, {2, 2, 0}, {2, 1, 0}, {1, 2, 1}, {1, 3, 0}, {3, 0, 1}, {3, 5, 0}};
    for (const Row& row : rows) {
        ASSERT_EQ(ddm_SetValue(18, devmode.data(), nullptr, DDM_TYPE_SHORT, 2, &row.item), DMA_OK);
        c.entry.op = static_cast<BYTE>(row.op);
        EXPECT_EQ(pjl_TestAttrCondition(&record, devmode.data(), nullptr), row.result) << row.op << " " << row.item;
    }
    // The item must exist and be read; its type must be the condition's.
    c.entry.op = 1;
    c.entry.ddmId = 0x9026;
    EXPECT_EQ(pjl_TestAttrCondition(&record, devmode.data(), nullptr), kPjlItemNotFound);
    c.entry.ddmId = 380;
    EXPECT_EQ(pjl_TestAttrCondition(&record, devmode.data(), nullptr), kPjlTypeMismatch);
    // An item of the PrinterData block without that block cannot be read.
    c.entry.ddmId = 4099;
    // The operand becomes one flag of 4 bytes. The two SHORTs in values supply exactly those 4
    // bytes, so the length stays within the array.
    c.entry.operand = {DDM_TYPE_BOOL, 4, values, 1, FALSE};
    EXPECT_EQ(pjl_TestAttrCondition(&record, devmode.data(), nullptr), kPjlItemUnreadable);
}

// Indirect value lists through the model's arrays: an empty array gives operator 1 false,
// operator 2 true and any other -1; a filled one is compared value by value.
TEST(PjlConditionTest, IndirectValueListsResolveThroughTheModelsArrays)
{
    // Records 20 1 and 20 2 are the arrays, one empty and one with 4, 5 and 6. In a condition the
    // second number is the operator, 18 the item, 128 marks the value as indirect, the number
    // after it picks the array, and the final 4 is the join code that ends the list.
    const std::string model = R"ddt(
file "pjlarray.ddd" {
  identifier "pjl"
  version "V:1.0.0"
  format 5632
  model "Pjl Arrays"
  chain ""
  field 2 200
  field 23 0
  record 20 1 { value 0 type 2 size 2 elements [] }
  record 20 2 { value 0 type 2 size 2 elements [4 5 6] }
  record 15 1 { command "@PJL JOB MODE=" second "PRINTER" }
  record 15 2 { command "@PJL SET EMPTYEQ=" second "1" conditions [(0 1 18 value 128 1 4)] }
  record 15 3 { command "@PJL SET EMPTYNE=" second "1" conditions [(0 2 18 value 128 1 4)] }
  record 15 4 { command "@PJL SET INLIST=" second "1" conditions [(0 1 18 value 128 2 4)] }
  record 15 5 { command "@PJL SET NOTINLIST=" second "1" conditions [(0 2 18 value 128 2 4)] }
}
)ddt";
    PjlClock clock;
    PjlPrinter p(model, "pjlarray");
    // 5 is in the filled array, so its equal line is written and its not-equal line is left out.
    // Setting the item to 7 below turns both around.
    p.set(18, 5);
    std::string header = p.write();
    EXPECT_EQ(header.find("EMPTYEQ"), std::string::npos);
    EXPECT_NE(header.find("@PJL SET EMPTYNE=1\n"), std::string::npos);
    EXPECT_NE(header.find("@PJL SET INLIST=1\n"), std::string::npos);
    EXPECT_EQ(header.find("NOTINLIST"), std::string::npos);
    p.set(18, 7);
    header = p.write();
    // The leading newline ties the search to the start of a line, so only a line that really
    // begins with this command can match.
    EXPECT_EQ(header.find("\n@PJL SET INLIST=1"), std::string::npos);
    EXPECT_NE(header.find("@PJL SET NOTINLIST=1\n"), std::string::npos);

    // Any other operator on an empty list fails the header.
    const std::string bad = replaced(model, "(0 2 18 value 128 1 4)", "(0 3 18 value 128 1 4)");
    PjlPrinter q(replaced(bad, "pjlarray", "pjlarraybad"), "pjlarraybad");
    int status = 0;
    q.write(&status);
    // The condition's error is the result of the whole header. It does not merely leave out the
    // line whose condition could not be decided.
    EXPECT_EQ(status, -1);
}

} // namespace
