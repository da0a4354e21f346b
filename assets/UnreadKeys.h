#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Keys of a file that no loader reads: an author's "Notes" beside "Type" and "Data", a member that its
// type does not have. The object built from the file does not hold them, so its writer would not write
// them: each is named once when the file loads, and every write of the file puts it back where it was,
// or is not made (the start-up refresh leaves such a file as it was).
namespace UnreadKeys
{
    // One step from a document's top towards a value: a member of an object, or an element of a list.
    struct Step
    {
        std::string member;
        bool element = false;
        std::size_t index = 0;
        // For an element: each element of its list as it was read ("Type" and name), which tells where
        // the element is in a list written later.
        std::vector<std::string> list;
    };

    struct Key
    {
        std::vector<Step> path; // to the object that holds it
        std::string name;
        std::string value;  // as JSON text
        std::string member; // as its warning names it
        std::string reason; // what its warning says of it
    };

    // A key that `object` holds and its loader does not read. `object` is a reference into the
    // document the asset's loader was handed (so that the key is found in it again); `member` names
    // the object as the warnings do ("entities[3] (\"Door\")", empty for the document's top), and
    // `problem` says what becomes of it. Named once:
    // "<file>: <member>.<key>: <problem>; the file keeps it".
    void Report(const std::string& asset, const nlohmann::json& object, const std::string& name,
                const std::string& member, const std::string& problem);
    // Whether `object` is an object with a key that is not one of `known`.
    bool HasOther(const nlohmann::json& object, std::initializer_list<std::string_view> known);
    // Reports every key of `object` that is not one of `known`.
    void Check(const std::string& asset, const nlohmann::json& object, std::initializer_list<std::string_view> known,
               const std::string& member);
    // For a document of the plain form {"Type", "Data": {member: {"Data"}}} whose loader reads the
    // members `members` (a texture, a shader, a script): the keys in its "Data". (The asset manager
    // checks every document's top.)
    void CheckPlain(const std::string& asset, const nlohmann::json& document,
                    std::initializer_list<std::string_view> members);

    // Where each reported object lies in the document: found in one walk, by address.
    struct Found
    {
        const nlohmann::json* object = nullptr;
        std::string name;
        std::string member;
        std::string reason;
    };
    std::vector<Key> Locate(const nlohmann::json& document, const std::vector<Found>& found);

    // Puts each key back into a document written for the file, at its place: the same member of each
    // object on its path and, in a list, the same element, told by its "Type" and name where that is one
    // of a kind in the list as read and as written, else by its position where no other element of the
    // list changed. True when every key found its place; else `refusal` names the first that did not
    // and why. `moved` (when given) gets each key's path in the written document.
    bool Place(nlohmann::json& document, const std::vector<Key>& keys, std::string& refusal,
               std::vector<Key>* moved = nullptr);
}
