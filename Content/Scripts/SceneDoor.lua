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
    Logging.Log(string.format("Door: %s goes into %s", self.enters, self.scene))
    if SceneSystem.IsLoaded(self.scene) or SceneSystem.LoadScene(self.scene) then
        SceneSystem.SwitchScene(self.scene)
    end
end
