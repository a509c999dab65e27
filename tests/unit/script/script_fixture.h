// Fixture of the script engine tests: a clean engine with captured report
// channels, and helpers to compile and run script texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "script/KVE_Scripts.h"
#include "script_text.h"

class ScriptTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        BuiltScriptCommandArrays();
    }
    void TearDown() override {
        for (KVE_scripter* s : owned_) DisposeScript(s);
        for (human_being* h : objects_) {
            RemoveHumanScripts(h);
            RemoveHumanVariables(h);
            delete h;
        }
        KVE_ResetAllState();
    }

    // Compiles a text (lines joined with CR, as script files are held) into a
    // record owned by the test.
    KVE_scripter* Compile(const std::string& text) {
        KVE_scripter* s = NewKVEScript(text.c_str());
        owned_.push_back(s);
        return s;
    }
    // Compiles and runs one pass.
    KVE_scripter* Run(const std::string& text) {
        KVE_scripter* s = Compile(text);
        ExecuteKVECommandScript(s);
        return s;
    }
    // Runs one instruction line through the table, as the text interpreter
    // does.
    static void Exec(const char* line) { kvetest::ExecLine(line); }
    // A placed object, freed by the fixture.
    human_being* NewObject(const char* name) {
        human_being* h = new human_being();
        KVE_CopyString(h->name, name);
        objects_.push_back(h);
        return h;
    }
    // Attaches a compiled script to an object with an event mask.
    KVE_scripter* Attach(human_being* h, const std::string& text, long mask) {
        KVE_scripter* s = NewKVEScript(text.c_str());
        s->caller = h;
        s->eventMask = mask;
        KVE_scripter** link = &h->scripts;
        while (*link) link = &(*link)->next;
        *link = s;
        return s;
    }

    static variable_list& R() { return gScriptVars; }

private:
    std::vector<KVE_scripter*> owned_;
    std::vector<human_being*> objects_;
};

using kvetest::ScriptLines;
