// The cache of parsed object models, by file path.
#include "models/parsed_model_cache.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "KVE_FileStamp.h"
#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "script/output_watch.h"
#include "shell/KVE_GamePath.h"

namespace {

struct ModelDeleter {
    void operator()(kvnmdl* m) const { Dispose_Korvane_Mdl(m); }
};

struct ParsedModel {
    KVE_UnchangedFile file;
    std::unique_ptr<kvnmdl, ModelDeleter> model;
};

std::unordered_map<std::string, ParsedModel> gParsed;

KVE_ResetRegistration gResetParsed(ForgetParsedModels);

// The textures of the kept model's materials are still what loading the
// file would give them now: the same texture under each name, found without
// a word. Loading a texture is what the loader would do at this point too.
bool TexturesAsLoaded(const kvnmdl& m, const char* path) {
    for (unsigned int i = 0; i < m.numMaterials; ++i) {
        const kvnmtrl& mat = m.materials[i];
        if (!mat.fileName[0]) continue;
        if (GetTextureByName(mat.fileName) != mat.materialTexture) return false;
        KVE_OutputWatch hold(KVE_OutputWatch::kHold);
        const std::string texturePath = std::string(routePath) + mat.fileName;
        if (!KVE_PathInGameFolder(texturePath.c_str(), path)) return false;
        if (LoadTextureIntoCache(mat.fileName, nullptr, 0) != mat.materialTexture) return false;
        if (!hold.Quiet()) return false;
    }
    return true;
}

}  // namespace

int LoadObjectModel(const char* path, kvnmdl* mdl) {
    if (!path || !mdl) return Load_Korvane_Mdl(path, mdl);
    auto it = gParsed.find(path);
    if (it != gParsed.end()) {
        ParsedModel& kept = it->second;
        if (kept.file.Unchanged(path) && TexturesAsLoaded(*kept.model, path) && CopyKorvaneMdl(kept.model.get(), mdl))
            return 1;
        gParsed.erase(it);
    }

    KVE_UnchangedFile file;
    const bool stamped = file.Remember(path);
    int loaded = 0;
    bool quiet = false;
    {
        KVE_OutputWatch watch(KVE_OutputWatch::kPassOn);
        loaded = Load_Korvane_Mdl(path, mdl);
        quiet = watch.Quiet();
    }
    if (loaded && quiet && stamped && file.Unchanged(path)) {
        std::unique_ptr<kvnmdl, ModelDeleter> copy(new kvnmdl());
        if (CopyKorvaneMdl(mdl, copy.get())) gParsed[path] = ParsedModel{std::move(file), std::move(copy)};
    }
    return loaded;
}

void ForgetParsedModels() { gParsed.clear(); }
