#include "engine/Save.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/platform/Platform.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace
{
    const char* const SaveFileName = "save.json";

    json& Document(bool global)
    {
        static json globalDocument;
        static json localDocument;
        return global ? globalDocument : localDocument;
    }

    std::optional<fs::path> SaveFolder(bool global)
    {
        auto folder = Platform::UserFolder(global ? Platform::Folder::Roaming : Platform::Folder::Local);
        if (!folder)
            return std::nullopt;
        std::error_code ec;
        fs::create_directories(*folder, ec);
        if (ec)
        {
            LogWarning("Could not create the folder %s: %s", folder->string().c_str(), ec.message().c_str());
            return std::nullopt;
        }
        return folder;
    }

    void LoadOne(bool global)
    {
        auto folder = SaveFolder(global);
        if (!folder)
            return;
        const fs::path file = *folder / SaveFileName;
        const auto text = Platform::ReadTextFile(file);
        if (!text)
            return; // first run
        try
        {
            // Like a stream read, one document is taken and anything after it ignored.
            Document(global) = JsonReader::Parse(*text, true);
        }
        catch (const std::exception& e)
        {
            // Keep the damaged file for the user instead of overwriting it at shutdown.
            fs::path bad = file;
            bad += ".bad";
            std::error_code ec;
            fs::rename(file, bad, ec);
            LogWarning("%s could not be read (%s); it was moved to %s and an empty document is used",
                       file.string().c_str(), e.what(), bad.string().c_str());
        }
    }

    void SaveOne(bool global)
    {
        auto folder = SaveFolder(global);
        if (!folder)
            return;
        const fs::path file = *folder / SaveFileName;
        if (!Platform::WriteFileAtomic(file, Document(global).dump()))
            LogWarning("Could not write %s", file.string().c_str());
    }
}

namespace Save
{
    void LoadFiles()
    {
        LoadOne(false);
        LoadOne(true);
    }

    void SaveFiles()
    {
        SaveOne(false);
        SaveOne(true);
    }

    float GetFloat(const std::string& key, float defaultValue, bool global)
    {
        const json& document = Document(global);
        if (!document.is_object())
            return defaultValue;
        auto it = document.find(key);
        if (it == document.end())
            return defaultValue;
        if (it->is_boolean())
            return it->get<bool>() ? 1.0f : 0.0f;
        return it->get<float>();
    }

    void SetFloat(const std::string& key, float value, bool global)
    {
        Document(global)[key] = static_cast<double>(value);
    }

    void ResetForTests()
    {
        Document(true) = json();
        Document(false) = json();
    }
}
