#include "engine/Save.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/FloatText.h"
#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/Temporaries.h"
#include "engine/UnreadableFiles.h"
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

    // Why each document's file could not be read when the run started (empty when it read, or was
    // not there): such a file is the user's to mend, and this run writes nothing over it.
    struct Unread
    {
        std::string reason;
        bool told = false; // that it was not written
    };

    Unread& UnreadFile(bool global)
    {
        static Unread globalUnread;
        static Unread localUnread;
        return global ? globalUnread : localUnread;
    }

    // The document a file holds; nothing when there is no file (first run) or it does not parse
    // (moved aside), and also, with the system's reason in `unreadable`, when the file exists but
    // cannot be read.
    std::optional<json> ReadSaveFile(const fs::path& file, std::string& unreadable)
    {
        unreadable.clear();
        std::error_code readError;
        const auto text = Platform::ReadTextFile(file, Platform::FileKind::Document, readError);
        if (!text)
        {
            if (!Platform::IsMissing(readError))
                unreadable = Platform::ReasonNotRead(file, readError);
            return std::nullopt;
        }
        std::string problem;
        try
        {
            // Like a stream read, one document is taken and anything after it ignored.
            json document = JsonReader::Parse(*text, true);
            // Null is what a run that stored nothing writes; anything else but an object holds no
            // named values, and every store into it would fail.
            if (document.is_object() || document.is_null())
                return document;
            problem = std::string("it holds ") + (document.is_array() ? "an" : "a") + " " + document.type_name() +
                      ", not an object of named values";
        }
        catch (const std::exception& e)
        {
            problem = e.what();
        }
        // Keep the damaged file for the user instead of overwriting it at shutdown.
        std::error_code ec;
        const fs::path bad = Platform::MoveAside(file, ec);
        if (ec)
            LogWarning("%s could not be read (%s), nor moved aside (%s); an empty document is used",
                       file.string().c_str(), problem.c_str(), ec.message().c_str());
        else
            LogWarning("%s could not be read (%s); it was moved to %s and an empty document is used",
                       file.string().c_str(), problem.c_str(), bad.string().c_str());
        return std::nullopt;
    }

    // The keys of each document whose stored value a getter could not use, each told of once.
    std::set<std::string>& WarnedKeys(bool global)
    {
        static std::set<std::string> globalWarned;
        static std::set<std::string> localWarned;
        return global ? globalWarned : localWarned;
    }

    fs::path DocumentFile(bool global)
    {
        const auto folder = Platform::UserFolder(global ? Platform::Folder::Roaming : Platform::Folder::Local);
        return folder ? *folder / SaveFileName : fs::path(SaveFileName);
    }

    void LoadOne(bool global)
    {
        auto folder = SaveFolder(global);
        if (!folder)
            return;
        // A save killed half-way leaves its torn temporary beside the file.
        Temporaries::RemoveAbandoned(*folder, SaveFileName);
        Unread& unread = UnreadFile(global);
        unread = Unread{};
        if (auto read = ReadSaveFile(*folder / SaveFileName, unread.reason))
            Document(global) = std::move(*read);
        else if (!unread.reason.empty())
            UnreadableFiles::TellFound(*folder / SaveFileName, unread.reason, "this run starts from an empty document");
        LoadedDocument(global) = Document(global);
        AnsweredDefaults(global) = json::object();
        WarnedKeys(global).clear();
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
        if (Unread& unread = UnreadFile(global); !unread.reason.empty())
        {
            if (!unread.told)
                UnreadableFiles::TellNotWritten(file, unread.reason);
            unread.told = true;
            return;
        }
        json& document = Document(global);
        const json& loaded = LoadedDocument(global);
        std::error_code ec;
        const bool exists = fs::exists(file, ec);
        const std::vector<std::string> changed = ChangedKeys(document, loaded, global);
        if (exists && (document.is_object() ? changed.empty() : document == loaded))
            return;

        json result = document;
        if (exists && document.is_object())
        {
            std::string unreadable;
            if (std::optional<json> now = ReadSaveFile(file, unreadable); now && (now->is_object() || now->is_null()))
            {
                result = now->is_object() ? std::move(*now) : json::object();
                for (const std::string& key : changed)
                    result[key] = document[key];
            }
            else if (!unreadable.empty())
            {
                LogWarning("Could not write %s: %s", file.string().c_str(), unreadable.c_str());
                return;
            }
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
        // A default answered in place of a value this write kept is still what the run was told:
        // stored back later (the audio system's store at its shutdown) it is no change either.
        for (const std::string& key : changed)
            AnsweredDefaults(global).erase(key);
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

        // A stored value in the kind each getter hands out; nothing when it is of another kind or
        // past the range of that kind. A truth value reads as 1 or 0.
        std::optional<float> FloatOf(const json& value)
        {
            if (value.is_boolean())
                return value.get<bool>() ? 1.0f : 0.0f;
            if (const auto number = NonFinite(value))
                return static_cast<float>(*number);
            if (!value.is_number())
                return std::nullopt;
            const double number = value.get<double>();
            if (std::fabs(number) > std::numeric_limits<float>::max())
                return std::nullopt;
            return static_cast<float>(number);
        }

        // A floating-point number reads towards zero, as the integer it holds.
        std::optional<std::int64_t> IntOf(const json& value)
        {
            if (value.is_boolean())
                return value.get<bool>() ? 1 : 0;
            if (value.is_number_unsigned())
            {
                const std::uint64_t number = value.get<std::uint64_t>();
                if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return std::nullopt;
                return static_cast<std::int64_t>(number);
            }
            if (value.is_number_integer())
                return value.get<std::int64_t>();
            if (!value.is_number_float())
                return std::nullopt; // NaN and the infinities as well: no integer holds them
            const double number = value.get<double>();
            constexpr double limit = 9223372036854775808.0; // 2^63, exact as a double
            if (!(number >= -limit && number < limit))
                return std::nullopt;
            return static_cast<std::int64_t>(number);
        }

        std::optional<std::string> StringOf(const json& value)
        {
            if (!value.is_string())
                return std::nullopt;
            return value.get<std::string>();
        }

        bool Same(float a, float b)
        {
            return a == b || (std::isnan(a) && std::isnan(b));
        }
        bool Same(std::int64_t a, std::int64_t b)
        {
            return a == b;
        }
        bool Same(const std::string& a, const std::string& b)
        {
            return a == b;
        }

        // The value under the key in the kind asked for; the default when there is none, and
        // also, told once per key with the file's name, when the stored value is of another kind
        // or out of range: a script or the audio system then goes on with what it would use on a
        // first run, and the value stays in the file unless the run stores another.
        template <class T, class Read>
        T Get(const std::string& key, const T& defaultValue, json answered, bool global, Read read, const char* kind)
        {
            const std::lock_guard lock(Guard());
            const json* value = Find(key, global);
            if (value != nullptr)
            {
                if (std::optional<T> result = read(*value))
                    return *result;
                if (WarnedKeys(global).insert(key).second)
                {
                    std::string stored = value->dump(-1, ' ', false, json::error_handler_t::replace);
                    if (stored.size() > 40)
                        stored = std::string("a ") + value->type_name() + " of " + std::to_string(stored.size()) +
                                 " characters";
                    LogWarning("%s: \"%s\" holds %s, which is no %s this program can use; the default is used",
                               DocumentFile(global).string().c_str(), key.substr(0, 80).c_str(), stored.c_str(), kind);
                }
            }
            NoteDefaultAnswered(key, std::move(answered), global);
            return defaultValue;
        }

        // Stores a value; one that is the same, in the setter's kind, as what the run started from
        // under the key (the file's value as a getter reads it, or the default a getter answered in
        // its place) is no change and leaves that value as it was: a float read from 0.7 and stored
        // back is not written as 0.699999988079071 over what another program saved since.
        template <class T, class Read>
        void Set(const std::string& key, const T& value, json stored, bool global, Read read)
        {
            const std::lock_guard lock(Guard());
            json& document = Document(global);
            if (!document.is_object())
                document = json::object();
            const json& loaded = LoadedDocument(global);
            const auto start = loaded.is_object() ? loaded.find(key) : loaded.end();
            if (loaded.is_object() && start != loaded.end())
            {
                const auto unchanged = [&](const json& before)
                {
                    const std::optional<T> asRead = read(before);
                    return asRead && Same(*asRead, value);
                };
                // A getter that could not use the stored value (of another kind, or out of the
                // range it reads) answered a default in its place: that default stored back is
                // no change either.
                const json& answered = AnsweredDefaults(global);
                const auto defaultAnswered = answered.find(key);
                if (unchanged(*start) || (defaultAnswered != answered.end() && unchanged(*defaultAnswered)))
                {
                    document[key] = *start;
                    return;
                }
            }
            document[key] = std::move(stored);
        }
    } // namespace

    float GetFloat(const std::string& key, float defaultValue, bool global)
    {
        return Get<float>(key, defaultValue, NumberValue(FloatText::AsDouble(defaultValue)), global, FloatOf, "number");
    }

    float GetFloatBetween(const std::string& key, float defaultValue, float least, float most, bool global)
    {
        const auto inRange = [least, most](const json& value) -> std::optional<float>
        {
            const std::optional<float> number = FloatOf(value);
            if (number && *number >= least && *number <= most)
                return number;
            return std::nullopt; // NaN and the infinities as well
        };
        char kind[64];
        std::snprintf(kind, sizeof kind, "number from %g to %g", static_cast<double>(least), static_cast<double>(most));
        return Get<float>(key, defaultValue, NumberValue(FloatText::AsDouble(defaultValue)), global, inRange, kind);
    }

    void SetFloat(const std::string& key, float value, bool global)
    {
        Set<float>(key, value, NumberValue(FloatText::AsDouble(value)), global, FloatOf);
    }

    std::int64_t GetInt(const std::string& key, std::int64_t defaultValue, bool global)
    {
        return Get<std::int64_t>(key, defaultValue, defaultValue, global, IntOf, "integer");
    }

    void SetInt(const std::string& key, std::int64_t value, bool global)
    {
        Set<std::int64_t>(key, value, value, global, IntOf);
    }

    std::string GetString(const std::string& key, const std::string& defaultValue, bool global)
    {
        return Get<std::string>(key, defaultValue, defaultValue, global, StringOf, "text");
    }

    void SetString(const std::string& key, const std::string& value, bool global)
    {
        Set<std::string>(key, value, value, global, StringOf);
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
        WarnedKeys(true).clear();
        WarnedKeys(false).clear();
        UnreadFile(true) = Unread{};
        UnreadFile(false) = Unread{};
    }
}
