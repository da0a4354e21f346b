---@class SceneDoor : Script
SceneDoor = {
    ---@serialize
    scene = "Cellar", -- the scene the doorway leads into
    ---@serialize
    enters = "Player", -- the name of the entity that goes through
    entered = false,
}

-- A doorway into another scene: a collider on the Trigger layer that looks for the player's layer,
-- so nothing is pushed by it. The entity named `enters` stepping into it switches to `scene` at the
-- next update (not inside the collision step that found the contact).

-- Scenes that a door could not load in this run, by lower-case name. Every contact would try (and
-- log) again, so the first failure says why once and later contacts leave it. The Lua state lives as
-- long as the game, so a global remembers them across scenes and restarts.
SceneDoorMissing = SceneDoorMissing or {}

function SceneDoor:onStart()
    self.entered = false
end

function SceneDoor:onCollision(info)
    if info.ID2.name == self.enters then
        self.entered = true
    end
end

function SceneDoor:onUpdate()
    if not self.entered then
        return
    end
    self.entered = false
    local scene = tostring(self.scene)
    if SceneDoorMissing[string.lower(scene)] then
        return
    end
    if SceneSystem.IsLoaded(scene) or SceneSystem.LoadScene(scene) then
        Logging.Log(string.format("Door: %s goes into %s", self.enters, scene))
        SceneSystem.SwitchScene(scene)
        return
    end
    SceneDoorMissing[string.lower(scene)] = true
    Logging.LogWarning(string.format("Door: %s leads nowhere: no scene named \"%s\" loads. A scene renamed since "
        .. "keeps its old name in the door's scene = \"%s\" (saved in the scene that holds the door): change it "
        .. "there. The door stays shut until the game starts again", self.entity.name, scene, scene))
end
