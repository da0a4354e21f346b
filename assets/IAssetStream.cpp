#include "assets/IAssetStream.h"

void* IAssetStream::Load(const std::string&, const nlohmann::json&, void*) { return nullptr; }
void IAssetStream::Save(const std::string&, nlohmann::json&, void*) {}
void IAssetStream::Unload(void*) {}
void IAssetStream::Import(const std::string&, nlohmann::json&) {}
std::string IAssetStream::GetFolderName() { return ""; }
