#include "assets/PresetLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "assets/UnreadKeys.h"
#include "engine/FloatText.h"
#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/reflection/Database.h"

using json = nlohmann::json;
using Reflection::TypeInfo;

namespace
{
    bool Has(const TypeInfo& type, std::uint32_t bits) { return (type.kind & bits) != 0; }

    // A repaired file is not written back either: the numbers it holds are the user's to fix.
    const char* const RepairedValue = "a Transform in it holds numbers that are not finite, read as 0 (see the "
                                      "warning when it loaded)";

    // The members being read, outermost first ("entities[3] (\"Door\")", "components[0] (Transform)",
    // "position", "z"): the warnings name the member a problem is in. Per thread, as loads are.
    thread_local std::vector<std::string> presetMemberPath;

    class PresetMemberScope
    {
    public:
        explicit PresetMemberScope(std::string segment) { presetMemberPath.push_back(std::move(segment)); }
        ~PresetMemberScope() { presetMemberPath.pop_back(); }
        PresetMemberScope(const PresetMemberScope&) = delete;
        PresetMemberScope& operator=(const PresetMemberScope&) = delete;
    };

    // A reference of the file being loaded whose own file does not read: where, what it names, why.
    struct UnreadReference
    {
        std::string member;
        std::string text;
        std::string reason;
    };
    // Those of the file being loaded, told in one line when it is done; null outside a file's load.
    thread_local std::vector<UnreadReference>* presetUnread = nullptr;

    // A file loaded while another is (an asset that one names) names its members from its own top,
    // and tells of its own references.
    class PresetFileScope
    {
    public:
        PresetFileScope() : unreadOuter(std::exchange(presetUnread, &unread)) { outer.swap(presetMemberPath); }
        ~PresetFileScope()
        {
            outer.swap(presetMemberPath);
            presetUnread = unreadOuter;
        }
        PresetFileScope(const PresetFileScope&) = delete;
        PresetFileScope& operator=(const PresetFileScope&) = delete;

        std::vector<UnreadReference> unread;

    private:
        std::vector<std::string> outer;
        std::vector<UnreadReference>* unreadOuter;
    };

    std::string PresetMemberText()
    {
        std::string text;
        for (const std::string& segment : presetMemberPath)
            text += text.empty() || segment.front() == '[' ? segment : "." + segment;
        return text;
    }

    // The segment of element `index` of a container: its name or its type, when its envelope holds one.
    std::string PresetElementSegment(std::size_t index, const json& envelope)
    {
        std::string segment = "[" + std::to_string(index) + "]";
        if (!envelope.is_object())
            return segment;
        const auto data = envelope.find("Data");
        if (data != envelope.end() && data->is_object())
            if (const auto name = data->find("name");
                name != data->end() && name->is_object() && name->contains("Data") && (*name)["Data"].is_string())
                return segment + " (\"" + (*name)["Data"].get<std::string>().substr(0, 60) + "\")";
        if (const auto type = envelope.find("Type"); type != envelope.end() && type->is_string())
            return segment + " (" + type->get<std::string>().substr(0, 60) + ")";
        return segment;
    }

    std::string PresetValueText(const json& value)
    {
        return JsonReader::ValueText(value);
    }

    // The keys of an envelope that its reader takes and its writer writes: each other key is the file's
    // own, named once and kept by every write (UnreadKeys). An element of a list, or a member (which is
    // written with its "Name") of a value; a pointer's also say how it points. (The asset manager checks
    // a document's top.)
    void CheckEnvelope(const std::string& asset, const json& envelope, bool member, bool pointer)
    {
        const auto check = [&](std::initializer_list<std::string_view> known)
        {
            // The member's name is put together only for a key to name: most envelopes have none.
            if (UnreadKeys::HasOther(envelope, known))
                UnreadKeys::Check(asset, envelope, known, PresetMemberText());
        };
        if (member && pointer)
            check({"Type", "Data", "Name", "Embedded", "Instance"});
        else if (member)
            check({"Type", "Data", "Name"});
        else if (pointer)
            check({"Type", "Data", "Embedded", "Instance"});
        else
            check({"Type", "Data"});
    }

    // A type as a warning names it, with its article: "a float", "an int", "a text".
    std::string PresetKindText(const TypeInfo& type)
    {
        const std::string name = (type.kind & Reflection::TypeKind::String) != 0 ? "text" : type.name;
        return (std::string("aeiouAEIOU").find(name.front()) != std::string::npos ? "an " : "a ") + name;
    }

    // Something of the file that the object does not take: one warning naming the file and the
    // member, and a note on the asset, so that nothing writes its file back without it.
    void ReportPresetLoss(const std::string& asset, const std::string& problem, const std::string& part = "")
    {
        std::string member = PresetMemberText();
        if (!part.empty())
            member += member.empty() ? part : "." + part;
        const std::string where = member.empty() ? problem : member + ": " + problem;
        if (AssetManager::Get().NoteLoadLoss(asset, where))
            LogWarning("%s: %s; the file is left as it was", asset.c_str(), where.c_str());
    }

    void NoteLoss(const std::string& asset, const std::string& reason)
    {
        AssetManager::Get().NoteLoadLoss(asset, reason);
    }

    // One line for the references of a file that name files that do not read, by the file they name:
    // why it does not read, and which members name it. Kept (the editor), they are the document's
    // still; left empty (the game), the file is not written back without them.
    void TellUnread(const std::string& asset, const std::vector<UnreadReference>& unread)
    {
        if (unread.empty())
            return;
        std::vector<std::pair<const UnreadReference*, std::string>> byFile;
        for (const UnreadReference& reference : unread)
        {
            auto same =
                std::find_if(byFile.begin(), byFile.end(),
                             [&reference](const auto& file)
                             { return file.first->text == reference.text && file.first->reason == reference.reason; });
            const std::string member = reference.member.empty() ? "the document" : reference.member;
            if (same == byFile.end())
                byFile.emplace_back(&reference, member);
            else
                same->second += ", " + member;
        }
        std::string list;
        for (const auto& [reference, members] : byFile)
            list += (list.empty() ? "" : "; ") + reference->text + " (" + reference->reason + "), named by " + members;
        const std::size_t count = unread.size();
        const std::string references = std::to_string(count) + (count == 1 ? " reference names" : " references name");
        AssetManager& manager = AssetManager::Get();
        if (manager.KeepsUnreadReferences())
        {
            if (manager.NoteOnce(asset, list))
                LogWarning("%s: %s a file that does not read, kept as written (shown as nothing until it reads): %s",
                           asset.c_str(), references.c_str(), list.c_str());
        }
        else if (manager.NoteLoadLoss(asset, references + " a file that does not read: " + list))
            LogWarning("%s: %s a file that does not read, so %s empty: %s; the file is left as it was", asset.c_str(),
                       references.c_str(), count == 1 ? "it is" : "they are", list.c_str());
    }

    // Non-finite numbers have no JSON form of their own: they are kept as these texts.
    const char* const NotANumber = "NaN";
    const char* const PlusInfinity = "Infinity";
    const char* const MinusInfinity = "-Infinity";

    std::optional<double> NonFiniteFromText(const std::string& text)
    {
        if (text == NotANumber)
            return std::numeric_limits<double>::quiet_NaN();
        if (text == PlusInfinity)
            return std::numeric_limits<double>::infinity();
        if (text == MinusInfinity)
            return -std::numeric_limits<double>::infinity();
        return std::nullopt;
    }

    const char* NonFiniteText(double value)
    {
        return std::isnan(value) ? NotANumber : value > 0 ? PlusInfinity : MinusInfinity;
    }

    // A double narrowed to float; magnitudes past the float range become infinities.
    float Narrow(double value)
    {
        if (value > std::numeric_limits<float>::max())
            return std::numeric_limits<float>::infinity();
        if (value < -std::numeric_limits<float>::max())
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    }

    void StoreFloating(void* address, const TypeInfo& type, double value)
    {
        if (type.size >= sizeof(double))
            *static_cast<double*>(address) = value;
        else
            *static_cast<float*>(address) = Narrow(value);
    }

    constexpr std::uint32_t LeafBits = Reflection::TypeKind::String | Reflection::TypeKind::Arithmetic | Reflection::TypeKind::Bool;

    bool IsStructure(const TypeInfo& type) { return !type.properties.empty() && !Has(type, Reflection::TypeKind::Sequence); }
    bool IsContainer(const TypeInfo& type)
    {
        return Has(type, Reflection::TypeKind::Sequence) && !Has(type, Reflection::TypeKind::String) && type.resize &&
               type.elementAt && type.elementCount && type.elementProperty;
    }
    bool IsLeaf(const TypeInfo& type) { return Has(type, LeafBits); }
    bool IsEnum(const TypeInfo& type) { return Has(type, Reflection::TypeKind::Enum) && !IsLeaf(type); }

    // The type that an envelope's "Type" names; null (and the loss reported) when it is not a
    // string or names no reflected type.
    const TypeInfo* TypeOfEnvelope(const std::string& asset, const json& envelope)
    {
        if (!envelope.is_object())
        {
            ReportPresetLoss(asset,
                             PresetValueText(envelope) +
                                 " stands where an object with its \"Type\" and \"Data\" belongs, so it is skipped");
            return nullptr;
        }
        if (!envelope.contains("Type") || !envelope["Type"].is_string())
        {
            ReportPresetLoss(asset, "it has no \"Type\" text, so it is skipped");
            return nullptr;
        }
        try
        {
            return &Reflection::Database::GetTypeByName(envelope["Type"].get<std::string>());
        }
        catch (const std::exception&)
        {
            ReportPresetLoss(asset, "it names the unknown type \"" + envelope["Type"].get<std::string>().substr(0, 80) +
                                        "\", so it is skipped");
            return nullptr;
        }
    }

    // Little-endian stores and loads of the low bytes that fit a member of `size` bytes.
    void StoreBits(void* address, std::size_t size, std::uint64_t value)
    {
        std::memcpy(address, &value, std::min<std::size_t>(size, sizeof value));
    }

    std::uint64_t LoadUnsigned(const void* address, std::size_t size)
    {
        std::uint64_t value = 0;
        std::memcpy(&value, address, std::min<std::size_t>(size, sizeof value));
        return value;
    }

    std::int64_t LoadSigned(const void* address, std::size_t size)
    {
        const std::uint64_t raw = LoadUnsigned(address, size);
        if (size >= 8)
            return static_cast<std::int64_t>(raw);
        const unsigned shift = static_cast<unsigned>(64 - size * 8);
        return static_cast<std::int64_t>(raw << shift) >> shift;
    }

    // The bits an integer member of `size` bytes stores for a JSON number, two's complement for a
    // signed member; nothing when the member cannot hold the number as it is (a fraction, a
    // value past its range). A whole floating number is read as that integer.
    std::optional<std::uint64_t> PresetWholeNumberBits(const json& d, std::size_t size, bool isUnsigned)
    {
        const unsigned bits = static_cast<unsigned>(std::min<std::size_t>(size, 8) * 8);
        const std::uint64_t unsignedMax = bits >= 64 ? ~0ull : (1ull << bits) - 1;
        const std::uint64_t signedMax = unsignedMax >> 1;
        if (d.is_number_unsigned())
        {
            const std::uint64_t value = d.get<std::uint64_t>();
            if (value > (isUnsigned ? unsignedMax : signedMax))
                return std::nullopt;
            return value;
        }
        if (d.is_number_integer())
        {
            const std::int64_t value = d.get<std::int64_t>();
            if (value >= 0 ? static_cast<std::uint64_t>(value) > (isUnsigned ? unsignedMax : signedMax)
                           : isUnsigned || value < -static_cast<std::int64_t>(signedMax) - 1)
                return std::nullopt;
            return static_cast<std::uint64_t>(value);
        }
        const double value = d.get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value)
            return std::nullopt;
        // Powers of two, so the bounds are exact as doubles.
        const double limit = std::ldexp(1.0, static_cast<int>(isUnsigned ? bits : bits - 1));
        if (isUnsigned ? value < 0.0 || value >= limit : value < -limit || value >= limit)
            return std::nullopt;
        return isUnsigned ? static_cast<std::uint64_t>(value)
                          : static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    }

    // Whether a floating member of `type` holds the number as a number: finite, not past the
    // member's range, and not a value other than 0 that would become 0.
    bool PresetFitsFloating(double value, const TypeInfo& type)
    {
        if (!std::isfinite(value))
            return false;
        if (type.size >= sizeof(double))
            return true;
        return std::fabs(value) <= std::numeric_limits<float>::max() &&
               (value == 0.0 || static_cast<float>(value) != 0.0f);
    }

    void LoadLeaf(const std::string& asset, const json& d, void* address, const TypeInfo& type)
    {
        using K = Reflection::TypeKind;
        if (d.is_string() && Has(type, K::String))
        {
            *static_cast<std::string*>(address) = d.get<std::string>();
            return;
        }
        if (d.is_boolean() && Has(type, K::Bool))
        {
            *static_cast<bool*>(address) = d.get<bool>();
            return;
        }
        if (d.is_string() && Has(type, K::FloatingPoint))
            if (const auto value = NonFiniteFromText(d.get_ref<const std::string&>()))
            {
                StoreFloating(address, type, *value);
                return;
            }
        if (d.is_number() && !Has(type, K::Bool) && (Has(type, K::FloatingPoint) || Has(type, K::Integral)))
        {
            // An integer where a floating number belongs is that number; anything the member
            // cannot hold as it is would be written back as another number.
            if (Has(type, K::FloatingPoint) && PresetFitsFloating(d.get<double>(), type))
            {
                StoreFloating(address, type, d.get<double>());
                return;
            }
            if (!Has(type, K::FloatingPoint))
                if (const auto bits = PresetWholeNumberBits(d, type.size, Has(type, K::Unsigned)))
                {
                    StoreBits(address, type.size, *bits);
                    return;
                }
            ReportPresetLoss(asset, PresetValueText(d) + " is not a value " + PresetKindText(type) +
                                        " can hold, so it keeps its default value");
            return;
        }
        ReportPresetLoss(asset, PresetKindText(type) + " cannot be read from " + PresetValueText(d) +
                                    ", so it keeps its default value");
    }

    void SaveLeaf(json& data, const void* address, const TypeInfo& type)
    {
        using K = Reflection::TypeKind;
        if (Has(type, K::String))
            data = *static_cast<const std::string*>(address);
        else if (Has(type, K::Bool))
            data = *static_cast<const bool*>(address);
        else if (Has(type, K::FloatingPoint))
        {
            const double value = type.size >= sizeof(double) ? *static_cast<const double*>(address)
                                                             : FloatText::AsDouble(*static_cast<const float*>(address));
            if (std::isfinite(value))
                data = value;
            else
                data = NonFiniteText(value);
        }
        else if (Has(type, K::Unsigned))
            data = LoadUnsigned(address, type.size);
        else
            data = LoadSigned(address, type.size);
    }

    // The loader of a type's asset kind; the preset loader for every reflected type without one.
    IAssetStream* LoaderOf(const TypeInfo& type)
    {
        const AssetType kind = AssetDatabase::StringToType(type.name);
        return kind == AssetType::Preset ? nullptr : AssetManager::Get().GetLoader(kind);
    }

    void LoadMember(const std::string& asset, const json& envelope, void* address, const TypeInfo& declared)
    {
        // The file's "Type" must agree with the declared type; the declared type is what is built.
        auto type = envelope.is_object() ? envelope.find("Type") : envelope.end();
        const bool sameName = type != envelope.end() && type->is_string() && type->get_ref<const std::string&>() == declared.name;
        if (!envelope.is_object() || (type != envelope.end() && !sameName))
        {
            const TypeInfo* named = TypeOfEnvelope(asset, envelope);
            if (named == nullptr)
                return;
            if (named->id != declared.id)
            {
                ReportPresetLoss(asset, "it is " + PresetKindText(*named) + ", not " + PresetKindText(declared) +
                                            ", so it is skipped");
                return;
            }
        }
        if (IAssetStream* other = LoaderOf(declared))
            other->Load(asset, envelope, address);
        else
            PresetLoader::LoadValue(asset, envelope, address, declared);
    }

    void SaveMember(const std::string& asset, json& envelope, const void* address, const TypeInfo& type)
    {
        if (IAssetStream* other = LoaderOf(type))
            other->Save(asset, envelope, const_cast<void*>(address));
        else
            PresetLoader::SaveValue(asset, envelope, address, type);
    }

    std::size_t ValueCount(const json& data)
    {
        if (data.is_null())
            return 0;
        if (data.is_object() || data.is_array())
            return data.size();
        return 1;
    }
}

void* PresetLoader::Load(const std::string& name, const json& document, void* storage)
{
    const PresetFileScope file;
    const json& typeName = document.at("Type");
    const TypeInfo& type = Reflection::Database::GetTypeByName(typeName.get<std::string>());
    LoadValue(name, document, storage, type);
    TellUnread(name, file.unread);
    // A non-finite placement would take the entity out of every picture: the scene and archetype
    // files say so when they load, in the game and the editor alike.
    const auto entity = [](std::size_t index, const std::string& entityName)
    { return "entity " + std::to_string(index) + " \"" + entityName + "\""; };
    if (type.id == Reflection::Hashing::TypeHash<ECS::ScenePreset>())
    {
        auto& entities = static_cast<ECS::ScenePreset*>(storage)->entities;
        bool repaired = false;
        for (std::size_t i = 0; i < entities.size(); ++i)
            repaired = ECS::RepairNonFiniteTransform(name, entity(i, entities[i].name), entities[i]) || repaired;
        if (repaired)
            NoteLoss(name, RepairedValue);
    }
    else if (type.id == Reflection::Hashing::TypeHash<ECS::Archetype>())
    {
        auto& archetype = *static_cast<ECS::Archetype*>(storage);
        if (ECS::RepairNonFiniteTransform(name, "\"" + archetype.name + "\"", archetype))
            NoteLoss(name, RepairedValue);
    }
    return storage;
}

void PresetLoader::Save(const std::string& name, json& document, void* object)
{
    const TypeInfo& type = Reflection::Database::GetTypeByName(document.at("Type").get<std::string>());
    SaveValue(name, document, object, type);
}

std::string PresetLoader::GetFolderName() { return ""; }

void PresetLoader::LoadValue(const std::string& name, const json& envelope, void* address, const TypeInfo& type)
{
    LoadLevels(name, envelope, address, type);
    CheckMembers(name, envelope, type);
}

void PresetLoader::LoadLevels(const std::string& name, const json& envelope, void* address, const TypeInfo& type)
{
    for (std::uint64_t parent : type.parents)
        LoadLevels(name, envelope, address, Reflection::Database::GetType(parent));

    if (!envelope.is_object() || !envelope.contains("Data"))
        return;
    const json& data = envelope["Data"];
    auto* bytes = static_cast<char*>(address);

    if (IsStructure(type))
    {
        // Data that is not an object is reported once, for all levels, by CheckMembers.
        if (!data.is_object())
            return;
        for (const Reflection::Property& property : type.properties)
        {
            auto member = data.find(property.name);
            if (member == data.end())
                continue;
            const PresetMemberScope scope(property.name);
            const TypeInfo& propertyType = Reflection::Database::GetType(property.typeId);
            CheckEnvelope(name, *member, true, property.isPointer);
            if (property.isPointer)
                LoadPointer(name, *member, reinterpret_cast<void**>(bytes + property.offset), propertyType);
            else
                LoadMember(name, *member, bytes + property.offset, propertyType);
        }
    }
    else if (IsContainer(type))
    {
        const std::size_t count = ValueCount(data);
        // An empty list is written as null; an empty object is no list either.
        if ((count != 0 || data.is_object()) && !data.is_array())
        {
            ReportPresetLoss(name,
                             "a list cannot be read from " + PresetValueText(data) + ", so it keeps its default value");
            return;
        }
        type.resize(address, count);
        const Reflection::Property element = type.elementProperty();
        const TypeInfo& elementType = Reflection::Database::GetType(element.typeId);
        for (std::size_t i = 0; i < count; ++i)
        {
            const PresetMemberScope scope(PresetElementSegment(i, data[i]));
            CheckEnvelope(name, data[i], false, element.isPointer);
            void* slot = type.elementAt(address, i);
            if (element.isPointer)
                LoadPointer(name, data[i], static_cast<void**>(slot), elementType);
            else
                LoadMember(name, data[i], slot, elementType);
        }
    }
    else if (IsLeaf(type))
        LoadLeaf(name, data, address, type);
    else if (IsEnum(type))
        LoadEnum(name, data, address, type);
}

void PresetLoader::LoadEnum(const std::string& name, const json& data, void* address, const TypeInfo& type)
{
    const bool plainInteger = type.meta.count("PlainInteger") != 0;
    std::optional<std::int64_t> value;
    if (data.is_string())
    {
        for (const Reflection::EnumValue& enumerator : type.enumValues)
            if (enumerator.name == data.get_ref<const std::string&>())
            {
                value = enumerator.value;
                break;
            }
        if (!value)
        {
            // An unknown name reads as 0, as it always has; the file keeps the name.
            ReportPresetLoss(name, PresetValueText(data) + " names no value of " + type.name + ", so it reads as 0");
            value = 0;
        }
    }
    else if (plainInteger && data.is_number_integer())
    {
        // Values without a name (combined flags) are kept as their numbers.
        const bool fits = data.is_number_unsigned()
                              ? data.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                              : data.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                    data.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (fits)
            value = data.get<std::int64_t>();
    }
    if (!value)
    {
        ReportPresetLoss(name, PresetKindText(type) + " cannot be read from " + PresetValueText(data) +
                                   ", so it keeps its default value");
        return;
    }
    StoreBits(address, type.size, static_cast<std::uint64_t>(*value));
}

void PresetLoader::CheckMembers(const std::string& name, const json& envelope, const TypeInfo& type)
{
    if (!envelope.is_object())
        return;
    auto data = envelope.find("Data");
    if (data == envelope.end())
        return;
    std::vector<const TypeInfo*> levels{&type};
    CollectParentTypes(type, levels);
    bool structure = false;
    for (const TypeInfo* level : levels)
        structure = structure || IsStructure(*level);
    if (!structure)
        return;
    // Our writer gives a structure every member it has, so an empty object holds none of them.
    if (!data->is_object() || data->empty())
    {
        ReportPresetLoss(name, PresetKindText(type) + " cannot be read from " + PresetValueText(*data) +
                                   ", so it keeps its default value");
        return;
    }
    for (auto member = data->begin(); member != data->end(); ++member)
    {
        bool known = false;
        for (const TypeInfo* level : levels)
            for (const Reflection::Property& property : level->properties)
                known = known || property.name == member.key();
        if (known)
            continue;
        UnreadKeys::Report(name, *data, member.key(), PresetMemberText(),
                           PresetKindText(type) + " has no member of that name, so it is ignored");
    }
}

void PresetLoader::SaveValue(const std::string& name, json& envelope, const void* address, const TypeInfo& type)
{
    for (std::uint64_t parent : type.parents)
        SaveValue(name, envelope, address, Reflection::Database::GetType(parent));
    envelope["Type"] = type.name;
    const auto* bytes = static_cast<const char*>(address);

    if (IsStructure(type))
    {
        json& data = envelope["Data"];
        for (const Reflection::Property& property : type.properties)
        {
            const TypeInfo& propertyType = Reflection::Database::GetType(property.typeId);
            json& member = data[property.name];
            member["Type"] = propertyType.name;
            member["Name"] = property.name;
            if (property.isPointer)
                SavePointer(name, member, reinterpret_cast<void* const*>(bytes + property.offset), propertyType);
            else
                SaveMember(name, member, bytes + property.offset, propertyType);
        }
    }
    else if (IsContainer(type))
    {
        void* sequence = const_cast<void*>(address);
        const std::uint64_t count = type.elementCount(sequence);
        const Reflection::Property element = type.elementProperty();
        const TypeInfo& elementType = Reflection::Database::GetType(element.typeId);
        json& data = envelope["Data"];
        data = nullptr; // an empty container stays null
        for (std::uint64_t i = 0; i < count; ++i)
        {
            void* slot = type.elementAt(sequence, i);
            json& item = data[i];
            item["Type"] = elementType.name;
            if (element.isPointer)
                SavePointer(name, item, static_cast<void* const*>(slot), elementType);
            else
                SaveValue(name, item, slot, elementType);
        }
    }
    else if (IsLeaf(type))
        SaveLeaf(envelope["Data"], address, type);
    else if (IsEnum(type))
    {
        const std::int64_t value = LoadSigned(address, type.size);
        json text = "Invalid";
        if (type.meta.count("PlainInteger") != 0)
            text = value; // a value without a name (combined flags) is kept as its number
        for (const Reflection::EnumValue& enumerator : type.enumValues)
            if (enumerator.value == value)
            {
                text = enumerator.name;
                break;
            }
        envelope["Data"] = std::move(text);
    }
}

void PresetLoader::ReportLoss(const std::string& asset, const std::string& part, const std::string& problem)
{
    ReportPresetLoss(asset, problem, part);
}

void PresetLoader::CheckKeys(const std::string& asset, const json& object, std::initializer_list<std::string_view> known,
                             const std::string& part)
{
    if (!UnreadKeys::HasOther(object, known))
        return;
    std::string member = PresetMemberText();
    if (!part.empty())
        member += member.empty() ? part : "." + part;
    UnreadKeys::Check(asset, object, known, member);
}

bool PresetLoader::DerivesFrom(const TypeInfo& type, std::uint64_t baseId)
{
    if (type.id == baseId)
        return true;
    for (std::uint64_t parent : type.parents)
        if (DerivesFrom(Reflection::Database::GetType(parent), baseId))
            return true;
    return false;
}

void PresetLoader::LoadPointer(const std::string& name, const json& envelope, void** pointer, const TypeInfo& pointerType)
{
    const TypeInfo* type = TypeOfEnvelope(name, envelope);
    if (type == nullptr)
        return;
    if (pointerType.pointee != 0 && !DerivesFrom(*type, pointerType.pointee))
    {
        ReportPresetLoss(name, PresetKindText(pointerType) + " cannot point at " + PresetKindText(*type) +
                                   ", so it is skipped");
        return;
    }
    bool instance = false;
    if (envelope.contains("Instance"))
    {
        if (!envelope["Instance"].is_boolean())
        {
            ReportPresetLoss(name, "its \"Instance\" is not true or false, so it is skipped");
            return;
        }
        instance = envelope["Instance"].get<bool>();
    }
    const bool always = type->meta.count("AlwaysInstance") != 0;

    if (!envelope.contains("Data"))
        return;
    const json& data = envelope["Data"];
    // A "Data" that is null, [] or {} is no reason to leave the pointer empty: an embedded object
    // is built and its load says what of it could not be read, and a named one is a wrong kind
    // like any other. Dropping it quietly would lose the object (a component) at the next write.
    if (!envelope.contains("Embedded") || !envelope["Embedded"].is_boolean())
    {
        ReportPresetLoss(name, "its \"Embedded\" is not true or false, so it is skipped");
        return;
    }

    AssetManager& manager = AssetManager::Get();
    if (envelope["Embedded"].get<bool>())
    {
        if (type->constructors.empty())
        {
            ReportPresetLoss(name, PresetKindText(*type) + " cannot be built, so it is skipped");
            return;
        }
        void* storage = manager.Allocate(name, type->size, type->alignment, AssetType::Preset, true);
        *pointer = storage;
        type->constructors.front()(storage);
        manager.SetBuilt(storage, type->id);
        if (IAssetStream* other = LoaderOf(*type))
            other->Load(name, envelope, storage);
        else
            LoadValue(name, envelope, storage, *type);
        return;
    }

    if (!data.is_string())
    {
        ReportPresetLoss(name, "a named " + type->name + " is not a name but " + PresetValueText(data) +
                                   ", so it is skipped");
        return;
    }
    const std::string assetName = data.get<std::string>();
    if (assetName.empty())
    {
        *pointer = nullptr;
        return;
    }
    // The named asset must be of a type the pointer can hold; one whose file does not read (gone, not
    // JSON, of another kind) is not loaded at all.
    AssetDatabase& database = AssetDatabase::Get();
    const auto holdable = [&database, &assetName, &pointerType, type]()
    {
        std::string assetType = database.GetTypeString(assetName);
        if (assetType == "Raw")
        {
            if (!database.GetReadFault(assetName).empty())
                return false;
            assetType = type->name; // raw files are imported as the kind their extension names
        }
        try
        {
            const TypeInfo& actual = Reflection::Database::GetTypeByName(assetType);
            return pointerType.pointee == 0 || DerivesFrom(actual, pointerType.pointee);
        }
        catch (const std::exception&)
        {
            return false;
        }
    };
    // A file that the index has as not reading (damaged, of another kind, gone) may have been mended
    // since: looked at again, once per file each load.
    const bool toldAlready = presetUnread != nullptr &&
                             std::any_of(presetUnread->begin(), presetUnread->end(),
                                         [&assetName](const UnreadReference& told) { return told.text == assetName; });
    bool canHold = holdable();
    if (!canHold && !toldAlready)
    {
        manager.IndexAsItIsNow(assetName);
        canHold = holdable();
    }
    *pointer = !canHold ? nullptr : instance || always ? manager.LoadInstance(assetName) : manager.GetAsset(assetName);
    if (*pointer == nullptr)
        KeepUnread(name, envelope, pointer, *type, instance || always);
}

void PresetLoader::KeepUnread(const std::string& name, const json& envelope, void** pointer, const TypeInfo& type,
                              bool own)
{
    const std::string text = envelope["Data"].get<std::string>();
    AssetManager& manager = AssetManager::Get();
    if (manager.KeepsUnreadReferences())
        *pointer = manager.StandIn(AssetManager::KeptReference{text, envelope["Type"].get<std::string>(),
                                                               envelope.value("Instance", false), own, type.id});
    if (manager.KeepsUnreadReferences() && *pointer == nullptr)
    {
        ReportPresetLoss(name, text + " does not load and " + PresetKindText(type) +
                                   " cannot be built in its place, so it is skipped");
        return;
    }
    UnreadReference reference{PresetMemberText(), text, AssetManager::UnreadReason(text, type.name)};
    if (presetUnread != nullptr)
        presetUnread->push_back(std::move(reference));
    else
        TellUnread(name, {reference});
}

void PresetLoader::SavePointer(const std::string& name, json& envelope, void* const* pointer, const TypeInfo& pointerType)
{
    void* object = *pointer;
    std::vector<const TypeInfo*> chain;
    if (pointerType.pointee != 0)
    {
        chain.push_back(&Reflection::Database::GetType(pointerType.pointee));
        FindDynamicType(*chain.front(), object, chain);
    }
    const TypeInfo* dynamic = chain.empty() ? &pointerType : chain.back();

    envelope["Embedded"] = false;
    envelope["Type"] = dynamic->name;
    envelope["Instance"] = false;

    AssetManager& manager = AssetManager::Get();
    if (const AssetManager::KeptReference* kept = object != nullptr ? manager.FindStandIn(object) : nullptr)
    {
        // A reference whose file did not read is written as it was read.
        envelope["Type"] = kept->typeText;
        envelope["Instance"] = kept->instance;
        envelope["Data"] = kept->text;
        manager.NoteKeptInSave(object);
        return;
    }
    const std::string record = manager.GetAssetName(object);
    if (object == nullptr)
        envelope["Data"] = "";
    else if (record.rfind("instance", 0) == 0)
    {
        envelope["Data"] = AssetManager::GetBaseAssetName(record);
        envelope["Instance"] = true;
    }
    else if (!record.empty() && record.rfind("Embedded", 0) != 0)
        envelope["Data"] = AssetManager::GetBaseAssetName(record);
    else if (chain.empty())
        envelope["Data"] = ""; // an untyped pointer has no form of its own
    else
    {
        envelope["Data"] = nullptr;
        envelope["Embedded"] = true;
        SaveMember(name, envelope, object, *dynamic);
    }
}

void PresetLoader::FindDynamicType(const TypeInfo& type, const void* object, std::vector<const TypeInfo*>& chain)
{
    if (object == nullptr)
        return;
    for (std::uint64_t childId : type.children)
    {
        const TypeInfo& child = Reflection::Database::GetType(childId);
        void* mutableObject = const_cast<void*>(object);
        const bool accepts = child.castFromParent ? child.castFromParent(mutableObject) != nullptr : false;
        if (accepts)
        {
            chain.push_back(&child);
            FindDynamicType(child, object, chain);
            return;
        }
    }
}

void PresetLoader::CollectParentTypes(const TypeInfo& type, std::vector<const TypeInfo*>& list)
{
    for (std::uint64_t parent : type.parents)
    {
        const TypeInfo& parentType = Reflection::Database::GetType(parent);
        list.push_back(&parentType);
        CollectParentTypes(parentType, list);
    }
}
