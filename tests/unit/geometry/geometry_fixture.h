// Common set-up of the geometry tests: a clean engine, the level material
// table, captured report channels and a scratch folder for generated files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KVE.h"
#include "temp_game_folder.h"
#include "world/KVE_Mesh.h"

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A clean engine again inside one test (channels captured, lists empty).
    void ResetEngine();

    // Writes a file into the scratch folder and returns its full path.
    std::string WriteFile(const std::string& name, const std::string& content);
    // Full path of a committed fixture under tests/data/geometry.
    static std::string Fixture(const std::string& name);
    // Makes routePath the folder of the fixtures (with a trailing divider).
    static void UseFixtureFolderAsGame();

public:
    // Messages sent through the two channels since SetUp.
    static std::vector<std::string> console;
    static std::vector<std::string> dialog;

protected:
    bool ConsoleHas(const std::string& part) const;
    bool DialogHas(const std::string& part) const;

    kvetest::TempFolder folder_;
    std::string scratch;  // the folder's path, ending with '/'
};

// Builds a level triangle over three new vertices (appended to the lists).
level_triangle* AddTestTriangle(vector_type a, vector_type b, vector_type c);
// Positions of a triangle's corners as text, for failure messages.
std::string CornerText(const level_triangle* t);
