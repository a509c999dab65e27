// A fresh temporary folder, removed with everything in it when the owner
// goes. TempGameFolder also makes it (or a folder inside it) the working
// directory, the game folder as for the player, and goes back to the old
// working directory at the end.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kvetest {

// The whole content of a file ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempFolder {
public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { Remove(); }

    // Makes a new folder /tmp/<prefix>XXXXXX; false when it cannot.
    bool Make(const char* prefix) {
        Remove();
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        if (!mkdtemp(pattern.data())) return false;
        path_ = pattern;
        return true;
    }
    // Removes the folder and its content (write-protected parts included).
    void Remove() {
        if (path_.empty()) return;
        std::string cmd = "chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
        path_.clear();
    }
    // The folder's path, without a trailing '/'.
    const std::string& Path() const { return path_; }
    // Full path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes `text` to a file inside the folder, making the folders on its
    // way, and returns the file's full path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = *this / name;
        const size_t slash = path.rfind('/');
        std::string cmd = "mkdir -p '" + path.substr(0, slash) + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }

private:
    std::string path_;
};

class TempGameFolder : public TempFolder {
public:
    ~TempGameFolder() { Leave(); }

    // Makes the folder and enters it; with a `game` name, enters a new
    // folder of that name inside it instead, so that tests can see what
    // lands beside the game folder. False when any step fails.
    bool Enter(const char* prefix, const std::string& game = "") {
        if (!Make(prefix)) return false;
        game_ = game.empty() ? Path() : *this / game;
        if (!game.empty() && mkdir(game_.c_str(), 0700) != 0) return false;
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return false;
        oldCwd_ = cwd;
        return chdir(game_.c_str()) == 0;
    }
    // The entered game folder (the working directory until Leave()).
    const std::string& Game() const { return game_; }
    // Goes back to the working directory from before Enter() and removes
    // the folder; false when the old directory cannot be entered.
    bool Leave() {
        bool ok = true;
        if (!oldCwd_.empty()) ok = chdir(oldCwd_.c_str()) == 0;
        oldCwd_.clear();
        Remove();
        return ok;
    }

private:
    std::string game_;
    std::string oldCwd_;
};

}  // namespace kvetest
