#pragma once
#include <memory>
#include <string>
#include <vector>

#include "debug/CommandLine.h"
#include "support/TestSupport.h"
#include "unit/scripting/ScriptFixture.h"

// A console over a working folder with the Lua state, the asset manager and the scene system
// (the script fixture's), and the log entries it writes.
class ConsoleTest : public ScriptTests::ScriptFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Forgets what was logged so far: the test's log begins here.
    void StartCapture();
    // A typed line and Enter.
    void Typed(const std::string& line);
    // A line from a script file or a bound key.
    void Line(const std::string& line) { console->ExecuteLine(line); }
    // The log texts since the test began, with their level prefixes.
    std::vector<std::string> Logged() const { return capture->Texts(); }
    // The log texts since the last call (or the test's beginning).
    std::vector<std::string> NewlyLogged();

    std::unique_ptr<CommandLine> console;
    std::unique_ptr<TestSupport::LogCapture> capture;
    // The entry-scene name the console's "entry" is connected to.
    std::string entryScene;

private:
    std::size_t seen = 0;
};
