/*
 * Exercises JobManager's worker threads: reuse, stopping, failing tasks, lookups and process exit.
 * Submit returns the id of the job that took the task, and the tests fetch that job by id and poll
 * it until idle before they count on its reuse or read what the task left behind. Where a worker
 * has to be busy at a known moment, a promise or a Gate signals between the task and the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/JobManager.h"
#include "support/TestSupport.h"

namespace
{
    // Polls until the job has finished its task and cleared its busy flag (there is nothing to wait on).
    bool WaitIdle(const Job& job)
    {
        // The ten seconds only bound a worker that hangs; the loop ends as soon as the busy flag
        // drops.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (job.IsBusy())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // A task that holds its worker until the gate opens.
    struct Gate
    {
        std::promise<void> open;
        // Must stay below open, because members are initialised in declaration order. A shared
        // future lets several tasks wait on one gate.
        std::shared_future<void> opened = open.get_future().share();
        Job::Task Waiter() const
        {
            return [f = opened] { f.wait(); };
        }
    };
}

// Each test owns its table, so ids start at 1 and every worker is joined when it ends.
TEST(JobManager, IdleJobsAreReusedAndBusyOnesGetCompany)
{
    JobManager jobs;
    const JobManager::JobId first = jobs.Submit([] {});
    EXPECT_EQ(first, 1u);
    ASSERT_TRUE(WaitIdle(*jobs.GetJob(first)));
    EXPECT_EQ(jobs.Submit([] {}), 1u) << "an idle job takes the next task";
    EXPECT_EQ(jobs.JobCount(), 1u);

    // Declared after jobs, so it is destroyed first: leaving the test early breaks the promise,
    // which releases the waiting tasks before their workers are joined.
    Gate gate;
    // Without this wait job 1 could still be busy with the previous task, and the next id would be
    // 2.
    ASSERT_TRUE(WaitIdle(*jobs.GetJob(1)));
    EXPECT_EQ(jobs.Submit(gate.Waiter()), 1u);
    EXPECT_EQ(jobs.Submit(gate.Waiter()), 2u) << "job 1 is busy";
    EXPECT_EQ(jobs.Submit(gate.Waiter()), 3u);
    EXPECT_EQ(jobs.JobCount(), 3u);
    gate.open.set_value();
    for (JobManager::JobId id : {1u, 2u, 3u})
        ASSERT_TRUE(WaitIdle(*jobs.GetJob(id)));
    // Which of the three idle jobs takes the task is left open, so only the range is checked.
    const JobManager::JobId reused = jobs.Submit([] {});
    EXPECT_GE(reused, 1u);
    EXPECT_LE(reused, 3u);
    EXPECT_EQ(jobs.JobCount(), 3u) << "no thread is made while one is idle";
}

TEST(JobManager, EveryHandOverRunsExactlyOnce)
{
    // Submissions racing the workers as they go idle: none lost, none run twice.
    JobManager jobs;
    std::atomic<int> runs{0};
    constexpr int submissions = 2000;
    for (int i = 0; i < submissions; ++i)
        jobs.Submit([&runs] { runs.fetch_add(1, std::memory_order_relaxed); });
    for (JobManager::JobId id = 1; id <= jobs.JobCount(); ++id)
        ASSERT_TRUE(WaitIdle(*jobs.GetJob(id)));
    EXPECT_EQ(runs.load(), submissions);
    EXPECT_LT(jobs.JobCount(), static_cast<std::size_t>(submissions)) << "workers were reused";
}

TEST(JobManager, StopWaitsForTheRunningTaskAndTheStoppedJobTakesNoMore)
{
    JobManager jobs;
    std::promise<void> started;
    std::atomic<bool> finished{false};
    const JobManager::JobId id = jobs.Submit([&] {
        started.set_value();
        // Keeps the task running while Stop is called, so finished is true afterwards only if Stop
        // waited for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    });
    // Makes sure Stop meets a task that is already running.
    started.get_future().wait();
    const std::shared_ptr<Job> job = jobs.GetJob(id);
    job->Stop();
    EXPECT_TRUE(finished) << "the running task ends before Stop returns";
    EXPECT_FALSE(job->IsBusy());
    EXPECT_FALSE(job->HasThread());
    job->Stop(); // again: nothing more

    std::atomic<bool> ran{false};
    const JobManager::JobId next = jobs.Submit([&] { ran = true; });
    EXPECT_NE(next, id) << "a stopped job never accepts a task";
    ASSERT_TRUE(WaitIdle(*jobs.GetJob(next)));
    EXPECT_TRUE(ran);
}

TEST(JobManager, StopFromTheJobsOwnWorkerIsRefused)
{
    JobManager jobs;
    std::promise<std::shared_ptr<Job>> self;
    std::promise<std::error_code> refused;
    // The task needs its own job, which can be looked up only once Submit has returned, so it
    // blocks on this future until the pointer is handed over below.
    const JobManager::JobId id = jobs.Submit([&, job = self.get_future().share()] {
        try
        {
            job.get()->Stop();
            // Reached only if Stop returns normally; the empty code then fails the comparison
            // below instead of leaving the test waiting.
            refused.set_value({});
        }
        catch (const std::system_error& e)
        {
            refused.set_value(e.code());
        }
    });
    self.set_value(jobs.GetJob(id));
    EXPECT_EQ(refused.get_future().get(), std::errc::resource_deadlock_would_occur);
}

TEST(JobManager, LookupsOfMissingIds)
{
    JobManager jobs;
    const JobManager::JobId id = jobs.Submit([] {});
    // Zero lies below the first id, ~0ull is the largest value, and id + 1 has not been given out
    // yet.
    for (JobManager::JobId missing : {JobManager::JobId{0}, JobManager::JobId{~0ull}, id + 1})
    {
        EXPECT_EQ(jobs.Find(missing), nullptr);
        try
        {
            jobs.GetJob(missing);
            ADD_FAILURE() << "id " << missing << " was found";
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
        }
    }
    EXPECT_EQ(jobs.Find(id), jobs.GetJob(id));
}

TEST(JobManager, AThrowingTaskIsLoggedAndItsWorkerStaysUsable)
{
    JobManager jobs;
    TestSupport::LogCapture log;
    const JobManager::JobId id = jobs.Submit([] { throw std::runtime_error("no path"); });
    ASSERT_TRUE(WaitIdle(*jobs.GetJob(id)));
    // An int is no std::exception, so this takes the path that logs an unknown exception. Getting
    // the same id back shows that the worker survived the first throw.
    EXPECT_EQ(jobs.Submit([] { throw 7; }), id);
    ASSERT_TRUE(WaitIdle(*jobs.GetJob(id)));
    std::atomic<bool> ran{false};
    EXPECT_EQ(jobs.Submit([&] { ran = true; }), id);
    ASSERT_TRUE(WaitIdle(*jobs.GetJob(id)));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(log.Contains("[Error]: Job task failed: no path"));
    EXPECT_TRUE(log.Contains("[Error]: Job task failed: unknown exception"));
}

TEST(JobManagerDeathTest, ProcessExitsCleanlyWithIdleAndBusyWorkers)
{
    // A fresh process: the process-wide table must join its workers during exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process; both its exit code and its standard error output have
    // to match.
    EXPECT_EXIT(
        {
            JobManager& jobs = JobManager::Get();
            jobs.Submit([] {}); // soon idle
            std::promise<void> started;
            jobs.Submit([&started] {
                started.set_value();
                // Outlasts the call to exit, so the line below is printed only if the exit waits
                // for this worker.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::fputs("busy task finished\n", stderr);
            });
            started.get_future().wait();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "busy task finished");
}
