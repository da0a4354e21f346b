#pragma once
#include <string>

// The two save documents: "save.json" under the roaming folder (global) and under the local one.
namespace Save
{
    void LoadFiles();
    void SaveFiles();

    // Throws the JSON library's type error when the stored value is neither a number nor a bool.
    float GetFloat(const std::string& key, float defaultValue, bool global);
    // Throws the JSON library's type error when the document holds something other than null or an object.
    void SetFloat(const std::string& key, float value, bool global);

    // Forgets both documents (tests).
    void ResetForTests();
}
