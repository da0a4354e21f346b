#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that sleeps until it is handed a task, runs it, and sleeps again.
// Only the main thread hands over tasks and stops jobs; tasks never call the job system.
class Job
{
public:
    using Task = std::function<void()>;

    Job() = default;
    // Stops and joins the worker (a running task is finished first).
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Starts the worker thread; raises std::system_error when the system cannot create a thread.
    void Start();
    // Requests the stop and joins the worker; afterwards the job is not busy and has no thread.
    // From the job's own worker it raises the resource-deadlock error instead; again after a
    // completed stop it does nothing more.
    void Stop();

    // Claims an idle, running job for the task and wakes the worker. False (nothing handed over)
    // when the job is busy or has been asked to stop.
    bool TryHandOver(const Task& task);

    bool IsBusy() const;
    bool IsStopped() const;
    bool HasThread() const { return thread.joinable(); }

    // Logged when a task ends with an exception; the job is idle again afterwards.
    static constexpr const char* TaskFailedMessage = "Job task failed: %s";

private:
    void WorkerLoop();
    void RunTask(const Task& task);

    bool busy = false;
    bool stop = false;
    std::thread thread;
    Task task;
    std::condition_variable wake;
    mutable std::mutex mutex;
};
