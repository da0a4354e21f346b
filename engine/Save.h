#pragma once
#include <cstdint>
#include <string>

// The two save documents: "save.json" under the roaming folder (global) and under the local one.
namespace Save
{
    void LoadFiles();
    // Writes each document that this run changed, or whose file is missing. Another program may
    // have written the file since it was read, or made it when there was none: only the values this
    // run changed are written over what the file holds then. A value stored as the run first read
    // it (the file's value, or for a missing key the default a getter answered) is no change.
    void SaveFiles();

    // Throws the JSON library's type error when the stored value is neither a number nor a bool
    // (nor one of the texts that stand for NaN and the infinities).
    float GetFloat(const std::string& key, float defaultValue, bool global);
    // Throws the JSON library's type error when the document holds something other than null or an
    // object. NaN and the infinities are stored as the texts "NaN", "Infinity" and "-Infinity",
    // which GetFloat and GetInt read back as numbers.
    void SetFloat(const std::string& key, float value, bool global);

    // Typed values of the same documents. A getter answers the default when the document is no
    // object or lacks the key; a stored value of another JSON type throws the library's type error.
    // A stored floating-point number reads as an integer towards zero (clamped to the 64-bit range).
    std::int64_t GetInt(const std::string& key, std::int64_t defaultValue, bool global);
    void SetInt(const std::string& key, std::int64_t value, bool global);
    std::string GetString(const std::string& key, const std::string& defaultValue, bool global);
    void SetString(const std::string& key, const std::string& value, bool global);

    // Forgets both documents (tests).
    void ResetForTests();
}
