/*
 * Keeps scopes and members in the order they were first registered, finding duplicates by linear
 * search. One pointer shared by all registration code selects the catalogue in use; it is not
 * owned, so the catalogue must outlive its recording.
 */
#include "scripting/bind/ApiCatalogue.h"

#include <algorithm>

namespace luabridge
{
    namespace
    {
        ApiCatalogue* recording = nullptr;
    }

    void ApiCatalogue::AddScope(const ApiScope& scope)
    {
        const auto same = [&](const ApiScope& s) { return s.path == scope.path; };
        if (std::find_if(scopes.begin(), scopes.end(), same) == scopes.end())
            scopes.push_back(scope);
    }

    void ApiCatalogue::AddMember(ApiMember member)
    {
        // Kind is part of the key: a Function and a Property both named "x" in one scope stay two
        // records.
        const auto same = [&](const ApiMember& m)
        { return m.scope == member.scope && m.name == member.name && m.kind == member.kind; };
        const auto found = std::find_if(members.begin(), members.end(), same);
        if (found != members.end())
            *found = std::move(member);
        else
            members.push_back(std::move(member));
    }

    std::string ApiCatalogue::ClassName(const void* classKey) const
    {
        for (const ApiScope& scope : scopes)
            if (scope.isClass && scope.classKey == classKey)
                return scope.path;
        return {};
    }

    void RecordApi(ApiCatalogue* catalogue)
    {
        recording = catalogue;
    }

    namespace detail
    {
        ApiCatalogue* Recording()
        {
            return recording;
        }

        std::string ScopePath(const std::string& parent, const char* name)
        {
            // An empty parent adds no dot: "" and "Time" give "Time", while "A" and "B" give
            // "A.B".
            return parent.empty() ? std::string(name) : parent + "." + name;
        }
    } // namespace detail
} // namespace luabridge
