/*
 * Answers two look-ups over one constant table by walking it from the top, since the keys are not
 * sorted. One search goes by key and returns the whole row, the other goes by the row's first id
 * and returns its last two. On failure the outputs are left as they were.
 */
#include "ddm_ItemGroup.h"

namespace {

struct GroupRow {
    uint16_t key;
    uint16_t ids[kDdmGroupIds];
};

// The keys are not in ascending order (272 comes before 271).
constexpr GroupRow kGroups[kDdmGroupRows] = {
    {1, {0x1801, 0x1810, 0x181F, 0x182E, 0x183D}},   {3, {0x1802, 0x1811, 0x1820, 0x182F, 0x183E}},
    {2, {0x1803, 0x1812, 0x1821, 0x1830, 0x183F}},   {257, {0x1804, 0x1813, 0x1822, 0x1831, 0x1840}},
    {261, {0x1805, 0x1814, 0x1823, 0x1832, 0x1841}}, {262, {0x1806, 0x1815, 0x1824, 0x1833, 0x1842}},
    {11, {0x1807, 0x1816, 0x1825, 0x1834, 0x1843}},  {265, {0x1808, 0x1817, 0x1826, 0x1835, 0x1844}},
    {266, {0x1809, 0x1818, 0x1827, 0x1836, 0x1845}}, {267, {0x180A, 0x1819, 0x1828, 0x1837, 0x1846}},
    {268, {0x180B, 0x181A, 0x1829, 0x1838, 0x1847}}, {269, {0x180C, 0x181B, 0x182A, 0x1839, 0x1848}},
    {270, {0x180D, 0x181C, 0x182B, 0x183A, 0x1849}}, {272, {0x180E, 0x181D, 0x182C, 0x183B, 0x184A}},
    {271, {0x180F, 0x181E, 0x182D, 0x183C, 0x184B}}, {273, {0x184C, 0x185B, 0x186A, 0x1879, 0x1888}},
};

}

// The array must have room for kDdmGroupIds values. Key 271 gives 0x180F, 0x181E, 0x182D, 0x183C
// and 0x184B.
int ddm_GetItemGroupIds(uint16_t key, uint16_t ids[kDdmGroupIds])
{
    if (ids == nullptr)
        return 0;
    for (const GroupRow& row : kGroups) {
        if (row.key == key) {
            for (int i = 0; i < kDdmGroupIds; ++i)
                ids[i] = row.ids[i];
            return 1;
        }
    }
    return 0;
}

// Both outputs are required. First id 0x1801 gives 0x182E and 0x183D.
int ddm_GetItemGroupPair(uint16_t first, uint16_t* fourth, uint16_t* fifth)
{
    if (fourth == nullptr || fifth == nullptr)
        return 0;
    for (const GroupRow& row : kGroups) {
        if (row.ids[0] == first) {
            *fourth = row.ids[3];
            *fifth = row.ids[4];
            return 1;
        }
    }
    return 0;
}
