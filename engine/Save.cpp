#include "engine/Save.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/Temporaries.h"
#include "engine/platform/Platform.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace
{
    const char* const SaveFileName = "save.json";

    // The documents are written from the watchdog's thread when a frozen game is closed (while the
    // main thread may still be in a script that sets values): every access takes this.
    std::mutex& Guard()
    {
        static std::mutex mutex;
        return mutex;
    }

    json& Document(bool global)
    {
        static json globalDocument;
        static json localDocument;
        return global ? globalDocument : localDocument;
    }

    // Each document as its file held it when read, or as this process last wrote it: what the
    // run changed is told from it.
    json& LoadedDocument(bool global)
    {
        static json globalLoaded;
        static json localLoaded;
        return global ? globalLoaded : localLoaded;
    }

    // The defaults the getters answered for keys the document lacked, first answer per key: a
    // value stored back unchanged from such a read (the volumes an editor started before any save
    // read and stores at its end) is no change of this run.
    json& AnsweredDefaults(bool global)
    {
        static json globalAnswered = json::object();
        static json localAnswered = json::object();
        return global ? globalAnswered : localAnswered;
    }

    void NoteDefaultAnswered(const std::string& key, json value, bool global)
    {
        json& answered = AnsweredDefaults(global);
        if (!answered.contains(key))
            answered[key] = std::move(value);
    }

    // What the run started from under a key: the file's value, else the default first answered for
    // it; null when neither (a key the run set without reading it first).
    const json* ValueAtStart(const json& loaded, const std::string& key, bool global)
    {
        if (loaded.is_object())
            if (const auto found = loaded.find(key); found != loaded.end())
                return &*found;
        const json& answered = AnsweredDefaults(global);
        const auto found = answered.find(key);
        return found == answered.end() ? nullptr : &*found;
    }

    // The keys whose value this run changed from what it started from.
    std::vector<std::string> ChangedKeys(const json& document, const json& loaded, bool global)
    {
        std::vector<std::string> keys;
        if (!document.is_object())
            return keys;
        for (const auto& [key, value] : document.items())
        {
            const json* before = ValueAtStart(loaded, key, global);
            if (before == nullptr || *before != value)
                keys.push_back(key);
        }
        return keys;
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

    // The document a file holds; nothing when there is no file (first run) or it could not be read.
    std::optional<json> ReadSaveFile(const fs::path& file)
    {
        const auto text = Platform::ReadTextFile(file);
        if (!text)
            return std::nullopt;
        try
        {
            // Like a stream read, one document is taken and anything after it ignored.
            return JsonReader::Parse(*text, true);
        }
        catch (const std::exception& e)
        {
            // Keep the damaged file for the user instead of overwriting it at shutdown.
            std::error_code ec;
            const fs::path bad = Platform::MoveAside(file, ec);
            if (ec)
                LogWarning("%s could not be read (%s), nor moved aside (%s); an empty document is used",
                           file.string().c_str(), e.what(), ec.message().c_str());
            else
                LogWarning("%s could not be read (%s); it was moved to %s and an empty document is used",
                           file.string().c_str(), e.what(), bad.string().c_str());
            return std::nullopt;
        }
    }

    void LoadOne(bool global)
    {
        auto folder = SaveFolder(global);
        if (!folder)
            return;
        // A save killed half-way leaves its torn temporary beside the file.
        Temporaries::RemoveAbandoned(*folder, SaveFileName);
        if (auto read = ReadSaveFile(*folder / SaveFileName))
            Document(global) = std::move(*read);
        LoadedDocument(global) = Document(global);
        AnsweredDefaults(global) = json::object();
    }

    // JSON has no form for NaN and the infinities (the library writes null, which reads back as
    // no number): they are kept as these texts, as the asset writer keeps them.
    const char* const NotANumber = "NaN";
    const char* const PlusInfinity = "Infinity";
    const char* const MinusInfinity = "-Infinity";

    json NumberValue(double value)
    {
        if (std::isfinite(value))
            return value;
        return std::isnan(value) ? NotANumber : value > 0 ? PlusInfinity : MinusInfinity;
    }

    // One of the texts above as its number; nothing for any other value.
    std::optional<double> NonFinite(const json& value)
    {
        if (!value.is_string())
            return std::nullopt;
        const std::string& text = value.get_ref<const std::string&>();
        if (text == NotANumber)
            return std::numeric_limits<double>::quiet_NaN();
        if (text == PlusInfinity)
            return std::numeric_limits<double>::infinity();
        if (text == MinusInfinity)
            return -std::numeric_limits<double>::infinity();
        return std::nullopt;
    }

    // Another program may have written the file since it was read (the game that the editor's
    // Play started, a second game): a document this run left as it was is not written, and the
    // values this run changed are written into the file as it is now, the others kept. That holds
    // whether or not the file was there when the run started: a value read as its default and
    // stored back as it was is no change.
    void SaveOne(bool global)
    {
        auto folder = SaveFolder(global);
        if (!folder)
            return;
        const fs::path file = *folder / SaveFileName;
        json& document = Document(global);
        const json& loaded = LoadedDocument(global);
        std::error_code ec;
        const bool exists = fs::exists(file, ec);
        const std::vector<std::string> changed = ChangedKeys(document, loaded, global);
        if (exists && (document.is_object() ? changed.empty() : document == loaded))
            return;

        json result = document;
        if (exists && document.is_object())
            if (std::optional<json> now = ReadSaveFile(file); now && (now->is_object() || now->is_null()))
            {
                result = now->is_object() ? std::move(*now) : json::object();
                for (const std::string& key : changed)
                    result[key] = document[key];
            }

        // Text that is not UTF-8 (a script may store any bytes) is written with replacement
        // characters rather than making the whole document unwritable.
        const std::string text = result.dump(-1, ' ', false, json::error_handler_t::replace);
        if (const auto written = Platform::WriteFileAtomic(file, text); !written)
        {
            LogWarning("Could not write %s: %s", file.string().c_str(), written.error.c_str());
            return;
        }
        document = std::move(result);
        LoadedDocument(global) = document;
        AnsweredDefaults(global) = json::object();
    }
}

namespace Save
{
    void LoadFiles()
    {
        const std::lock_guard lock(Guard());
        LoadOne(false);
        LoadOne(true);
    }

    void SaveFiles()
    {
        const std::lock_guard lock(Guard());
        SaveOne(false);
        SaveOne(true);
    }

    float GetFloat(const std::string& key, float defaultValue, bool global)
    {
        const std::lock_guard lock(Guard());
        const json& document = Document(global);
        auto it = document.is_object() ? document.find(key) : document.end();
        if (!document.is_object() || it == document.end())
        {
            NoteDefaultAnswered(key, NumberValue(static_cast<double>(defaultValue)), global);
            return defaultValue;
        }
        if (it->is_boolean())
            return it->get<bool>() ? 1.0f : 0.0f;
        if (const auto number = NonFinite(*it))
            return static_cast<float>(*number);
        return it->get<float>();
    }

    void SetFloat(const std::string& key, float value, bool global)
    {
        const std::lock_guard lock(Guard());
        Document(global)[key] = NumberValue(static_cast<double>(value));
    }

    namespace
    {
        // The stored value under the key, or null when the document is no object or lacks it.
        const json* Find(const std::string& key, bool global)
        {
            const json& document = Document(global);
            if (!document.is_object())
                return nullptr;
            auto it = document.find(key);
            return it == document.end() ? nullptr : &*it;
        }
    }

    std::int64_t GetInt(const std::string& key, std::int64_t defaultValue, bool global)
    {
        const std::lock_guard lock(Guard());
        const json* value = Find(key, global);
        if (value == nullptr)
        {
            NoteDefaultAnswered(key, defaultValue, global);
            return defaultValue;
        }
        const std::optional<double> nonFinite = NonFinite(*value);
        if (value->is_number_float() || nonFinite)
        {
            // Converting a double outside the integer range is undefined; NaN reads as 0.
            const double number = nonFinite ? *nonFinite : value->get<double>();
            if (!(number == number))
                return 0;
            constexpr double limit = 9223372036854775807.0;
            if (number >= limit)
                return std::numeric_limits<std::int64_t>::max();
            if (number <= -limit)
                return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(number);
        }
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            return std::numeric_limits<std::int64_t>::max();
        return value->get<std::int64_t>();
    }

    void SetInt(const std::string& key, std::int64_t value, bool global)
    {
        const std::lock_guard lock(Guard());
        Document(global)[key] = value;
    }

    std::string GetString(const std::string& key, const std::string& defaultValue, bool global)
    {
        const std::lock_guard lock(Guard());
        const json* value = Find(key, global);
        if (value == nullptr)
        {
            NoteDefaultAnswered(key, defaultValue, global);
            return defaultValue;
        }
        return value->get<std::string>();
    }

    void SetString(const std::string& key, const std::string& value, bool global)
    {
        const std::lock_guard lock(Guard());
        Document(global)[key] = value;
    }

    void ResetForTests()
    {
        const std::lock_guard lock(Guard());
        Document(true) = json();
        Document(false) = json();
        LoadedDocument(true) = json();
        LoadedDocument(false) = json();
        AnsweredDefaults(true) = json::object();
        AnsweredDefaults(false) = json::object();
    }
}
