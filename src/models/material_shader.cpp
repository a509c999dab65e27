// Materials: their defaults and the shader lines ("key=value") of model files.
#include <cstring>
#include <string>

#include "models/KVE_Models.h"
#include "render/KVE_Textures.h"
#include "shell/KVE_GamePath.h"

// Sets the colour to opaque white and the lighting terms to the fixed-function OpenGL material
// defaults: ambient 0.2, diffuse 0.8, black specular and emission, and shininess 0. The name, file
// name and textures are left as they are.
void SetMaterialDefaults(kvnmtrl* mat) {
    if (!mat) return;
    mat->shadeModel = 0;
    mat->red = mat->green = mat->blue = mat->alpha = 1.0f;
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(mat->matAmbient, ambient, sizeof ambient);
    std::memcpy(mat->matDiffuse, diffuse, sizeof diffuse);
    std::memcpy(mat->matSpecular, black, sizeof black);
    std::memcpy(mat->matEmission, black, sizeof black);
    mat->matShininess = 0.0f;
    mat->transparencyMode = 0;
    mat->mapType = 0;
    mat->wireSize = 0.0f;
    mat->lux = 0;
}

namespace {

// Fields that sscanf cannot read keep their old values, so "color=1,0" changes only red and green.
void ReadFour(const char* value, float out[4]) {
    std::sscanf(value, "%f,%f,%f,%f", &out[0], &out[1], &out[2], &out[3]);
}

// An empty name marks the material textured with no texture. Otherwise the path under routePath
// must pass the game-folder check, the texture is cached, and mapType becomes 1 only if the lookup
// by name gives a texture. fileName is set even when the lookup gives none.
void SetTexture(kvnmtrl* mat, const char* name, const char* namedBy) {
    if (!name[0]) {
        mat->mapType = 1;  // textured, but no texture
        return;
    }
    // A name leading outside the game folder leaves the material plain.
    const std::string path = std::string(routePath) + name;
    if (!KVE_PathInGameFolder(path.c_str(), namedBy)) return;
    LoadTextureIntoCache(name, nullptr, 0);
    KVE_CopyString(mat->fileName, name);
    mat->materialTexture = GetTextureByName(name);
    if (mat->materialTexture) mat->mapType = 1;
}

}  // namespace

// Splits "key=value" at the first '='. A line without '=', an empty key, a key of 16 or more
// characters or an unknown key changes nothing. For example, "blend=2" sets transparencyMode to 2.
void InterpretShaderInstruction(const char* line, kvnmtrl* mat, const char* namedBy) {
    if (!line || !mat) return;
    const char* eq = std::strchr(line, '=');
    if (!eq || eq == line) return;
    char key[16];
    size_t keyLength = static_cast<size_t>(eq - line);
    if (keyLength >= sizeof key) return;  // no key is that long
    std::memcpy(key, line, keyLength);
    key[keyLength] = '\0';
    const char* value = eq + 1;

    if (KVE_EqualString(key, "smooth")) {
        int v = 0;
        // Stored as an unsigned char, so 257 becomes 1.
        if (std::sscanf(value, "%d", &v) == 1) mat->shadeModel = static_cast<unsigned char>(v);
    } else if (KVE_EqualString(key, "color")) {
        // Starting from the current colour lets a shorter value keep the rest: for "color=0,0,0",
        // alpha stays as it was.
        float c[4] = {mat->red, mat->green, mat->blue, mat->alpha};
        ReadFour(value, c);
        mat->red = c[0];
        mat->green = c[1];
        mat->blue = c[2];
        mat->alpha = c[3];
    } else if (KVE_EqualString(key, "ambient")) {
        ReadFour(value, mat->matAmbient);
    } else if (KVE_EqualString(key, "diffuse")) {
        ReadFour(value, mat->matDiffuse);
    } else if (KVE_EqualString(key, "specular")) {
        ReadFour(value, mat->matSpecular);
    } else if (KVE_EqualString(key, "shininess")) {
        std::sscanf(value, "%f", &mat->matShininess);
    } else if (KVE_EqualString(key, "emission")) {
        ReadFour(value, mat->matEmission);
    } else if (KVE_EqualString(key, "blend")) {
        std::sscanf(value, "%d", &mat->transparencyMode);
    } else if (KVE_EqualString(key, "texture")) {
        SetTexture(mat, value, namedBy);
    } else if (KVE_EqualString(key, "wire")) {
        std::sscanf(value, "%f", &mat->wireSize);
    }
}
