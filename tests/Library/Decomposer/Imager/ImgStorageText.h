// Points and path records as text, for comparing what the geometry stored.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "IMG_PathStorage.h"

inline std::string pointText(IMG_Point p)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%g,%g)", p.x + 0.0, p.y + 0.0);
    return text;
}

// Each record as its kind and its points: "0 (10,20)", "1 (30,20) (30,40)", "3".
inline std::vector<std::string> ImgStorageRecords(IMG_PathStorage* storage)
{
    std::vector<std::string> records;
    (void)IMG_PathStorage_Rewind(storage);
    const IMG_Point* points = nullptr;
    while (const IMG_PathRecord* r = IMG_PathStorage_Next(storage, &points)) {
        std::string text = std::to_string(r->kind);
        for (int i = 0; i < r->count; ++i)
            text += " " + pointText(points[i]);
        records.push_back(text);
    }
    return records;
}
