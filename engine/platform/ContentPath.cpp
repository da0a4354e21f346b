#include "engine/platform/ContentPath.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Platform
{
    namespace
    {
        bool IsSeparator(char c) { return c == '\\' || c == '/'; }

        // The entry of `folder` whose name equals `name` ignoring ASCII case; the smallest such
        // name when several do (Linux keeps "a.json" and "A.json" apart), so the choice is stable.
        std::optional<std::string> FindIgnoringCase(const fs::path& folder, const std::string& name)
        {
            const std::string wanted = ToLowerAscii(name);
            std::optional<std::string> best;
            std::error_code ec;
            fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
            for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            {
                std::string candidate = it->path().filename().string();
                if (ToLowerAscii(candidate) == wanted && (!best || candidate < *best))
                    best = std::move(candidate);
            }
            return best;
        }
    }

    std::string ToLowerAscii(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    bool IsPlainFileName(std::string_view name)
    {
        if (name.empty() || name == "." || name == "..")
            return false;
        return std::none_of(name.begin(), name.end(), [](char c) { return IsSeparator(c) || c == ':' || c == '\0'; });
    }

    std::optional<fs::path> ContentPath(std::string_view stored)
    {
        if (stored.empty() || IsSeparator(stored.front()))
            return std::nullopt;
        if (stored.size() >= 2 && stored[1] == ':')
            return std::nullopt;

        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= stored.size())
        {
            std::size_t end = start;
            while (end < stored.size() && !IsSeparator(stored[end]))
                ++end;
            std::string_view part = stored.substr(start, end - start);
            if (part == "..")
                return std::nullopt;
            if (part.find('\0') != std::string_view::npos)
                return std::nullopt;
            if (!part.empty() && part != ".")
                parts.emplace_back(part);
            start = end + 1;
        }
        if (parts.empty())
            return std::nullopt;

        fs::path resolved;
        bool existing = true; // once a component is missing, nothing below it can exist
        for (const std::string& part : parts)
        {
            if (existing)
            {
                std::error_code ec;
                const fs::path exact = resolved / part;
                if (fs::exists(exact, ec))
                {
                    resolved = exact;
                    continue;
                }
                if (auto match = FindIgnoringCase(resolved, part))
                {
                    resolved /= *match;
                    continue;
                }
                existing = false;
            }
            resolved /= part;
        }
        return resolved;
    }
}
