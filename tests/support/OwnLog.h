#pragma once
#include <memory>

#include "engine/LogSystem.h"

namespace TestSupport
{
    // A log of the test's own while it lives, as a run starts with: the test program's log has the lines of
    // every test before, which a first file would hold; its file is opened afresh by its start-up.
    class OwnLog
    {
    public:
        OwnLog() { LogSystem::Get().impl = std::make_shared<LogSystem::Impl>(); }
        ~OwnLog() { LogSystem::Get().impl = programs; }
        OwnLog(const OwnLog&) = delete;
        OwnLog& operator=(const OwnLog&) = delete;

    private:
        std::shared_ptr<LogSystem::Impl> programs = LogSystem::Get().impl;
    };
}
