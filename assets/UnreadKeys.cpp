#include "assets/UnreadKeys.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "engine/LogSystem.h"

using json = nlohmann::json;

namespace UnreadKeys
{
    namespace
    {
        const char* const NotRead = "nothing reads this key, so it is ignored";

        Step MemberStep(const std::string& member)
        {
            Step step;
            step.member = member;
            return step;
        }

        // An element as a list's order tells it: its "Type" and, where it has one, its name.
        std::string Identity(const json& element)
        {
            std::string identity;
            if (!element.is_object())
                return element.type_name();
            if (const auto type = element.find("Type"); type != element.end() && type->is_string())
                identity = type->get<std::string>();
            if (const auto data = element.find("Data"); data != element.end() && data->is_object())
                if (const auto name = data->find("name"); name != data->end() && name->is_object())
                    if (const auto text = name->find("Data"); text != name->end() && text->is_string())
                        identity += "\n" + text->get<std::string>();
            return identity;
        }

        std::vector<std::string> Identities(const json& list)
        {
            std::vector<std::string> identities;
            identities.reserve(list.size());
            for (const json& element : list)
                identities.push_back(Identity(element));
            return identities;
        }

        // Where the element that `step` went through is in `written`.
        std::optional<std::size_t> Match(const Step& step, const std::vector<std::string>& written)
        {
            if (step.index >= step.list.size())
                return std::nullopt;
            const std::string& identity = step.list[step.index];
            if (std::count(step.list.begin(), step.list.end(), identity) == 1 &&
                std::count(written.begin(), written.end(), identity) == 1)
                return static_cast<std::size_t>(std::find(written.begin(), written.end(), identity) - written.begin());
            // Renamed or one of several alike: its position holds only if no other element changed.
            if (written.size() != step.list.size())
                return std::nullopt;
            for (std::size_t i = 0; i < written.size(); ++i)
                if (i != step.index && written[i] != step.list[i])
                    return std::nullopt;
            return step.index;
        }

        struct Walk
        {
            std::unordered_multimap<const json*, const Found*> wanted;
            // The lists and objects above the value being walked, with the step into each.
            std::vector<std::pair<const json*, Step>> path;
            std::vector<Key> keys;

            void Visit(const json& value)
            {
                if (wanted.empty())
                    return;
                if (value.is_object())
                {
                    const auto [first, last] = wanted.equal_range(&value);
                    for (auto it = first; it != last; ++it)
                        Take(value, *it->second);
                    wanted.erase(&value);
                    for (auto member = value.begin(); member != value.end(); ++member)
                    {
                        path.emplace_back(&value, MemberStep(member.key()));
                        Visit(member.value());
                        path.pop_back();
                    }
                }
                else if (value.is_array())
                    for (std::size_t i = 0; i < value.size(); ++i)
                    {
                        Step step;
                        step.element = true;
                        step.index = i;
                        path.emplace_back(&value, std::move(step));
                        Visit(value[i]);
                        path.pop_back();
                    }
            }

            void Take(const json& object, const Found& found)
            {
                const auto value = object.find(found.name);
                if (value == object.end())
                    return;
                Key key{{}, found.name, value->dump(-1, ' ', false, json::error_handler_t::replace), found.member,
                        found.reason};
                for (const auto& [container, step] : path)
                {
                    key.path.push_back(step);
                    if (step.element)
                        key.path.back().list = Identities(*container);
                }
                keys.push_back(std::move(key));
            }
        };

        std::string Joined(const std::string& member, const std::string& name)
        {
            return member.empty() ? name : member + "." + name;
        }
    }

    void Report(const std::string& asset, const json& object, const std::string& name, const std::string& member,
                const std::string& problem)
    {
        const std::string where = Joined(member, name.substr(0, 80));
        if (AssetManager::Get().NoteUnreadKey(asset, object, name, where, problem))
            LogWarning("%s: %s: %s; the file keeps it", asset.c_str(), where.c_str(), problem.c_str());
    }

    bool HasOther(const json& object, std::initializer_list<std::string_view> known)
    {
        if (!object.is_object())
            return false;
        for (auto it = object.begin(); it != object.end(); ++it)
            if (std::find(known.begin(), known.end(), std::string_view(it.key())) == known.end())
                return true;
        return false;
    }

    void Check(const std::string& asset, const json& object, std::initializer_list<std::string_view> known,
               const std::string& member)
    {
        if (!object.is_object())
            return;
        for (auto it = object.begin(); it != object.end(); ++it)
            if (std::find(known.begin(), known.end(), std::string_view(it.key())) == known.end())
                Report(asset, object, it.key(), member, NotRead);
    }

    void CheckPlain(const std::string& asset, const json& document, std::initializer_list<std::string_view> members)
    {
        if (!document.is_object())
            return;
        const auto data = document.find("Data");
        if (data == document.end() || !data->is_object())
            return;
        Check(asset, *data, members, "");
        for (const std::string_view name : members)
            if (const auto member = data->find(name); member != data->end())
                Check(asset, *member, {"Data"}, std::string(name));
    }

    std::vector<Key> Locate(const json& document, const std::vector<Found>& found)
    {
        Walk walk;
        for (const Found& each : found)
            walk.wanted.emplace(each.object, &each);
        walk.Visit(document);
        return std::move(walk.keys);
    }

    bool Place(json& document, const std::vector<Key>& keys, std::string& refusal, std::vector<Key>* moved)
    {
        bool all = true;
        for (const Key& key : keys)
        {
            json* at = &document;
            Key placed{{}, key.name, key.value, key.member, key.reason};
            std::string why;
            for (const Step& step : key.path)
            {
                if (!step.element)
                {
                    const auto member = at->is_object() ? at->find(step.member) : at->end();
                    if (!at->is_object() || member == at->end())
                    {
                        why = "what held it is no longer written";
                        break;
                    }
                    at = &*member;
                    placed.path.push_back(MemberStep(step.member));
                    continue;
                }
                const std::vector<std::string> written = at->is_array() ? Identities(*at) : std::vector<std::string>();
                const std::optional<std::size_t> index = at->is_array() ? Match(step, written) : std::nullopt;
                if (!index)
                {
                    why = "the element of a list that held it cannot be told in the list now (gone, renamed or "
                          "moved beside others that changed)";
                    break;
                }
                Step next;
                next.element = true;
                next.index = *index;
                next.list = written;
                placed.path.push_back(std::move(next));
                at = &(*at)[*index];
            }
            if (why.empty() && !at->is_object())
                why = "what held it is no longer written";
            if (why.empty())
            {
                json value = json::parse(key.value);
                if (const auto same = at->find(key.name); same == at->end())
                    (*at)[key.name] = std::move(value);
                else if (*same != value)
                    why = "what is written holds another value under its name";
            }
            if (!why.empty())
            {
                if (all)
                    refusal = key.member + " is a key that nothing here reads, and " + why;
                all = false;
                continue;
            }
            if (moved != nullptr)
                moved->push_back(std::move(placed));
        }
        return all;
    }
}
