// Saving the changed level back into its folder: the objects ("person"), the
// player's start position ("starting"), the objects kept as level models
// ("level models") and the tint ("tint"). Each file is written complete to a
// temporary file beside the old one and then renamed over it, so that a
// failed write never leaves a truncated level file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "models/KVE_ModelCache.h"
#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "world/KVE_Level.h"

namespace {

void AppendFormat(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string* out, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out->append(small, static_cast<size_t>(n));
    } else {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, copy);
        out->append(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);
}

const char* ModelName(const human_being* h) { return h->mdl ? h->mdl->signature : ""; }

void ReportNotSaved(const char* path, const char* why) {
    char msg[3 * kPathSize];
    std::snprintf(msg, sizeof msg, "//Could not save \"%s\" (%s); the old file is kept.\n", path, why);
    OutputToConsole(msg);
}

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string LevelPersonText() {
    std::string out;
    if (!baseHuman) return out;
    for (human_being* h = baseHuman->next; h; h = h->next) {
        if (h->saveAsLevelModel) continue;
        AppendFormat(&out, "%s,%f,%f,%f,%f,%f,%f,%d,%d,%ld,%f", ModelName(h), h->xpos, h->ypos, h->zpos,
                     h->xang, h->yang, h->zang, h->team, h->objectType, h->ID, h->extra->tempf[0]);
        if (h->name[0]) AppendFormat(&out, ",%s", h->name);
        for (KVE_scripter* s = h->scripts; s; s = s->next)
            AppendFormat(&out, ",\"%s\",%ld", s->signature.data(), s->eventMask);
        // A line end follows only when another record follows in the list.
        if (h->next) out += '\n';
    }
    return out;
}

std::string LevelStartingText() {
    std::string out;
    AppendFormat(&out, "%f\n%f\n%f\n%f\n%f\n%f\n", playerPos.x, playerPos.y, playerPos.z, updownangle,
                 viewangle, zangle);
    return out;
}

std::string LevelModelsText() {
    // The Roverude models of the model list come first, then the objects
    // marked to be kept as level models, in list order.
    std::string out;
    for (roverude_model* m = baseMesh ? baseMesh->next : nullptr; m; m = m->next)
        AppendFormat(&out, "%s,%f,%f,%f,%f,%f,%f,%f\n", m->signature, m->position.x, m->position.y,
                     m->position.z, m->angles.x, m->angles.y, m->angles.z, m->scal);
    if (!baseHuman) return out;
    for (human_being* h = baseHuman->next; h; h = h->next) {
        if (!h->saveAsLevelModel) continue;
        AppendFormat(&out, "%s,%f,%f,%f,%f,%f,%f,%f\n", ModelName(h), h->xpos, h->ypos, h->zpos, h->xang,
                     h->yang, h->zang, h->extra->tempf[0]);
    }
    return out;
}

std::string LevelTintText() {
    std::string out;
    AppendFormat(&out, "%f, %f, %f\n", tintColor.x, tintColor.y, tintColor.z);
    return out;
}

int ReplaceLevelFile(const char* dir, const char* name, const std::string& text) {
    char path[2 * kPathSize];
    char temp[2 * kPathSize + 16];
    const int n = std::snprintf(path, sizeof path, "%s%s", dir, name);
    if (n < 0 || n >= static_cast<int>(sizeof path)) {
        ReportNotSaved(name, "path too long");
        return 0;
    }
    std::snprintf(temp, sizeof temp, "%s.XXXXXX", path);
    const int fd = ::mkstemp(temp);
    if (fd < 0) {
        ReportNotSaved(path, std::strerror(errno));
        return 0;
    }
    // mkstemp makes the file private: the new file gets the old one's
    // permissions, or those of an ordinary new file.
    struct stat old;
    if (::stat(path, &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    bool ok = WriteAll(fd, text);
    int err = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) ok = false, err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (ok && std::rename(temp, path) != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(temp);
        ReportNotSaved(path, std::strerror(err));
        return 0;
    }
    // The rename itself reaches the disk with the folder's entry list.
    const int dirFd = ::open(dir[0] ? dir : ".", O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 1;
}

void SaveChangesToLevelFiles(const char* directoryPath) {
    if (!directoryPath || !directoryPath[0]) return;
    char dir[kPathSize];
    KVE_CopyString(dir, directoryPath);
    ReplaceLevelFile(dir, "person", LevelPersonText());
    ReplaceLevelFile(dir, "starting", LevelStartingText());
    ReplaceLevelFile(dir, "level models", LevelModelsText());
    ReplaceLevelFile(dir, "tint", LevelTintText());
}
