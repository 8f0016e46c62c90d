// The migration models (tests/support/MigrationModelText.h) compiled into the test models' folder.
#pragma once
#include <map>
#include <string>

#include "DddModels.h"
#include "support/MigrationModelText.h"

// The model file of that id (compiled once); empty when it does not compile.
inline std::u16string migrationModel(unsigned modelId, bool options1103 = true)
{
    static std::map<std::pair<unsigned, bool>, std::u16string> compiled;
    const auto key = std::make_pair(modelId, options1103);
    auto found = compiled.find(key);
    if (found != compiled.end())
        return found->second;
    std::string error;
    std::u16string path;
    if (DddModels::get().ok() && DddModels::get().compile(migrationModelText(modelId, options1103), &error)) {
        path = DddModels::get().path(migrationModelBase(modelId, options1103) + ".ddd");
    } else {
        ADD_FAILURE() << error;
    }
    compiled[key] = path;
    return path;
}
