#pragma once
#include <filesystem>
#include <initializer_list>

#include "support/TestSupport.h"

namespace TestSupport
{
    // A copy of some folders of the shipped Content in a fresh working folder, entered with an empty
    // asset database, with the Lua state and the asset manager started. On destruction, whatever the
    // test's outcome, both are shut down as at the game's end before the folder goes, so that nothing
    // they loaded outlives the test.
    class ShippedContentSession
    {
    public:
        explicit ShippedContentSession(std::initializer_list<const char*> folders);
        ~ShippedContentSession();
        ShippedContentSession(const ShippedContentSession&) = delete;
        ShippedContentSession& operator=(const ShippedContentSession&) = delete;

        const std::filesystem::path& Path() const { return dir.Path(); }
        // The shipped Content folder the copy was taken from.
        static std::filesystem::path Source();

    private:
        TempDir dir;
        std::filesystem::path previous;
    };
}
