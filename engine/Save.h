#pragma once
#include <cstdint>
#include <string>

// The two save documents: "save.json" under the roaming folder (global) and under the local one.
namespace Save
{
    // Only a file that does not exist is a first run. One that exists and cannot be read (no
    // permission, an I/O error, a folder in its place) is named with the system's reason, the run
    // starts from an empty document, and nothing is written over the file: SaveFiles says so
    // instead. A file that is a symbolic link is read, and written, through the link.
    void LoadFiles();
    // Writes each document that this run changed, or whose file is missing. Another program may
    // have written the file since it was read, or made it when there was none: only the values this
    // run changed are written over what the file holds then. A value stored as the run first read
    // it (the file's value, or for a missing key the default a getter answered) is no change.
    void SaveFiles();

    // A document that is no object (nor null) is moved aside when read, as an unreadable file is.
    // A getter answers the default when the document lacks the key, and also when the stored value
    // is of another kind or past the range of the getter's kind; the latter is told once per key,
    // naming the file. A truth value reads as 1 or 0, a stored floating-point number as an integer
    // towards zero. NaN and the infinities are stored as the texts "NaN", "Infinity" and
    // "-Infinity", which GetFloat reads back as those numbers.
    float GetFloat(const std::string& key, float defaultValue, bool global);
    // As GetFloat, for a number that has a range (a volume): a stored number outside least..most,
    // or one that is not finite, is no value of that kind and reads as the default as above.
    float GetFloatBetween(const std::string& key, float defaultValue, float least, float most, bool global);
    // A setter never throws. A value that equals, in the setter's kind, what the run started from
    // under the key (the stored value, or the default a getter answered in its place) leaves the
    // stored value as it was (no change to write), also after a write: only what the run changed
    // replaces what the user stored.
    void SetFloat(const std::string& key, float value, bool global);
    std::int64_t GetInt(const std::string& key, std::int64_t defaultValue, bool global);
    void SetInt(const std::string& key, std::int64_t value, bool global);
    std::string GetString(const std::string& key, const std::string& defaultValue, bool global);
    void SetString(const std::string& key, const std::string& value, bool global);

    // Forgets both documents (tests).
    void ResetForTests();
}
