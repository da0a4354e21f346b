#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "assets/IAssetStream.h"

namespace Reflection
{
    struct TypeInfo;
}

// Reads and writes every reflected object in the {"Type", "Data"} form by walking its type's
// reflection record. The declared type of each member decides what is built at its address.
class PresetLoader : public IAssetStream
{
public:
    void* Load(const std::string& name, const nlohmann::json& document, void* storage) override;
    void Save(const std::string& name, nlohmann::json& document, void* object) override;
    std::string GetFolderName() override;

    // The value at `address`, of the declared type, from / into an envelope.
    static void LoadValue(const std::string& name, const nlohmann::json& envelope, void* address,
                          const Reflection::TypeInfo& type);
    static void SaveValue(const std::string& name, nlohmann::json& envelope, const void* address,
                          const Reflection::TypeInfo& type);
    static void LoadPointer(const std::string& name, const nlohmann::json& envelope, void** pointer,
                            const Reflection::TypeInfo& pointerType);
    static void SavePointer(const std::string& name, nlohmann::json& envelope, void* const* pointer,
                            const Reflection::TypeInfo& pointerType);
    // The most derived type below `type` that accepts the object, appended to the chain.
    static void FindDynamicType(const Reflection::TypeInfo& type, const void* object,
                                std::vector<const Reflection::TypeInfo*>& chain);
    static void CollectParentTypes(const Reflection::TypeInfo& type, std::vector<const Reflection::TypeInfo*>& list);
    static bool DerivesFrom(const Reflection::TypeInfo& type, std::uint64_t baseId);

    // Something of the file being loaded that the object does not take, in the member being read
    // (or `part` of it, a dotted name below it): one warning naming the file and the member, and
    // a note on the asset, so that nothing writes its file back without it. For the loaders of
    // other kinds that a member is handed to.
    static void ReportLoss(const std::string& asset, const std::string& part, const std::string& problem);
    // The keys of `object` (of the file being loaded, `part` below the member being read) other than
    // `known`: each named once, and kept by every write of the file (UnreadKeys).
    static void CheckKeys(const std::string& asset, const nlohmann::json& object,
                          std::initializer_list<std::string_view> known, const std::string& part);

private:
    // One level of LoadValue: the parents' levels first, then the type's own part.
    static void LoadLevels(const std::string& name, const nlohmann::json& envelope, void* address,
                           const Reflection::TypeInfo& type);
    // A name, or for an enumeration marked "PlainInteger" (it may hold combined flags) a number.
    static void LoadEnum(const std::string& name, const nlohmann::json& data, void* address,
                         const Reflection::TypeInfo& type);
    // A named reference whose file does not read: kept by a stand-in where the asset manager keeps
    // such references (`own`: one of its own, for a reference that receives an instance), else left
    // empty and noted as the file's loss; either way told with the file.
    static void KeepUnread(const std::string& name, const nlohmann::json& envelope, void** pointer,
                           const Reflection::TypeInfo& type, bool own);
    // Warns about members of the data that neither the type nor its parents declare.
    static void CheckMembers(const std::string& name, const nlohmann::json& envelope, const Reflection::TypeInfo& type);
};
