#include "engine/Job.h"

#include <exception>
#include <system_error>

#include "engine/LogSystem.h"

Job::~Job()
{
    Stop();
}

void Job::Start()
{
    thread = std::thread(&Job::WorkerLoop, this);
}

void Job::Stop()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (thread.joinable())
    {
        if (thread.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        thread.join();
    }
    std::lock_guard lock(mutex);
    busy = false;
}

bool Job::TryHandOver(const Task& next)
{
    {
        std::lock_guard lock(mutex);
        if (busy || stop)
            return false;
        task = next;
        busy = true;
    }
    wake.notify_one();
    return true;
}

bool Job::IsBusy() const
{
    std::lock_guard lock(mutex);
    return busy;
}

bool Job::IsStopped() const
{
    std::lock_guard lock(mutex);
    return stop;
}

void Job::WorkerLoop()
{
    std::unique_lock lock(mutex);
    for (;;)
    {
        wake.wait(lock, [this] { return busy || stop; });
        if (stop)
            return;
        // The task is released once it has run, so what it captured (even this job) is not kept
        // alive until the next hand-over.
        Task current = std::move(task);
        task = nullptr;
        lock.unlock();
        RunTask(current);
        current = nullptr;
        lock.lock();
        busy = false;
    }
}

void Job::RunTask(const Task& run)
{
    // What a task throws ends the task, never the worker or the process.
    try
    {
        run();
    }
    catch (const std::exception& e)
    {
        LogError(TaskFailedMessage, e.what());
    }
    catch (...)
    {
        LogError(TaskFailedMessage, "unknown exception");
    }
}
