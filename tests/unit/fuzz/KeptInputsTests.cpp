#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/entries/FuzzEntries.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace fs = std::filesystem;

// Inputs that once crashed a loader (found by its fuzz target) are kept under
// tests/fuzz-inputs/<target name>/ and replayed through the same entry: each must now be read
// without a crash, whatever it logs.
TEST(FuzzKeptInputs, EveryKeptInputIsReadWithoutACrash)
{
    const fs::path root = fs::path(MARROWFEN_TESTS_DIR) / "fuzz-inputs";
    int replayed = 0;
    for (const auto& folder : fs::directory_iterator(root))
    {
        if (!folder.is_directory())
            continue;
        const std::string name = folder.path().filename().string();
        const auto& targets = FuzzEntries::Targets();
        const auto target = std::find_if(targets.begin(), targets.end(),
                                         [&](const FuzzEntries::Target& t) { return name == t.name; });
        ASSERT_NE(target, targets.end()) << "no fuzz target is named " << name;
        for (const auto& file : fs::directory_iterator(folder.path()))
        {
            SCOPED_TRACE(file.path().string());
            const std::string bytes = TestSupport::ReadFile(file.path());
            AssetTests::ContentFixture working; // a fresh working folder for each input
            target->entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            FuzzEntries::Finish();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}
