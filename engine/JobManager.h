#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/Job.h"

// Every job ever made, by id. A task goes to the first idle job in table order, else to a new job
// under the next id; workers are never retired, so steady use creates no threads. Ids start at 1
// and are never reused: 0 and the all-ones value never name a job. Main thread only.
class JobManager
{
public:
    using JobId = std::uint64_t;

    static JobManager& Get();

    // The id of the job that will run the task. Raises std::system_error when a thread is needed
    // and cannot be created (the id counter has advanced then; no job is stored).
    JobId Submit(const Job::Task& task);
    JobId CreateJob(const Job::Task& task);

    // The job under the id; an id not in the table raises std::out_of_range
    // "invalid unordered_map<K, T> key".
    std::shared_ptr<Job> GetJob(JobId id) const;
    // The job under the id, or null: for lookups that may miss.
    std::shared_ptr<Job> Find(JobId id) const;
    std::size_t JobCount() const { return jobs.size(); }

    JobManager();
    // Stops and joins every worker before its job is released.
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

private:
    std::unordered_map<JobId, std::shared_ptr<Job>> jobs;
    JobId nextId = 1;
};
