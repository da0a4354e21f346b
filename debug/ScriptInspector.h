#pragma once

namespace ECS
{
    struct ScriptComponent;
}
struct ScriptData;

// The property inspector's forms for scripts: drawn inside its frame, before the reflected fields.
namespace ScriptInspector
{
    // Warns when the component has no script (false: its data is then not drawn). When the script
    // asset was swapped in the inspector, rebuilds the data for the new script and refreshes the
    // script data saved in every asset.
    bool DrawScriptComponentHeader(ECS::ScriptComponent& component);

    // The script's saved fields read from the data's own table: strings, numbers, booleans and
    // float vectors, each written back on change. Edits are live state, not document changes.
    void DrawScriptData(ScriptData& data);
}
