#include "engine/JobManager.h"

#include <stdexcept>

#include "engine/LogSystem.h"

JobManager& JobManager::Get()
{
    static JobManager instance;
    return instance;
}

JobManager::JobManager()
{
    // Workers may log while the table is torn down at exit, so the log must outlive it:
    // statics are destroyed in reverse order of construction.
    LogSystem::Get();
}

JobManager::~JobManager()
{
    // Explicitly, in case a caller still holds a job: its worker must not outlive the table.
    for (auto& [id, job] : jobs)
        job->Stop();
}

JobManager::JobId JobManager::Submit(const Job::Task& task)
{
    for (const auto& [id, job] : jobs)
        if (job->TryHandOver(task))
            return id;
    return CreateJob(task);
}

JobManager::JobId JobManager::CreateJob(const Job::Task& task)
{
    const JobId id = nextId++;
    auto job = std::make_shared<Job>();
    job->Start();
    job->TryHandOver(task);
    jobs.emplace(id, std::move(job));
    return id;
}

std::shared_ptr<Job> JobManager::GetJob(JobId id) const
{
    const auto found = jobs.find(id);
    if (found == jobs.end())
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return found->second;
}

std::shared_ptr<Job> JobManager::Find(JobId id) const
{
    const auto found = jobs.find(id);
    return found == jobs.end() ? nullptr : found->second;
}
