---@class GuardWatch : Script
GuardWatch = {
    ---@serialize
    watchFor = "Player",
    alarmed = false,
}

-- The guard's own script: what its perception reports of the entity it watches for goes into the
-- log with the post its tree is heading for (from the tree's blackboard), and seeing that entity
-- raises the alarm on the guard's trigger channel, which shuts the gate until the guard loses
-- sight of it.

local function Post(entity)
    local behavior = entity:GetBehavior()
    local tree = behavior and behavior.tree
    local bb = tree and tree.blackboard
    if bb and bb:HasEntry("PostIndex") then
        return bb:GetInt("PostIndex")
    end
    return 0
end

local function Raise(self, raised)
    if raised == self.alarmed then
        return
    end
    self.alarmed = raised
    local trigger = self.entity:GetTrigger()
    if trigger then
        trigger:Fire(raised)
    end
end

function GuardWatch:onStart()
    self.alarmed = false
end

function GuardWatch:onUpdate() end

function GuardWatch:onPerceptionUpdated(stimulus)
    local who = stimulus.instigator.name
    if who ~= self.watchFor then
        return
    end
    if stimulus.type == StimulusType.SIGHT then
        if stimulus.successfulSense then
            local sight = self.entity:GetPerception()
            Logging.Log(string.format("Guard: spotted %s on the way to post %d (sees %.0f units)", who, Post(self.entity),
                sight and sight.sightDistance or 0))
        else
            Logging.Log(string.format("Guard: lost sight of %s", who))
        end
        Raise(self, stimulus.successfulSense)
    elseif stimulus.type == StimulusType.HEARING and stimulus.successfulSense then
        Logging.Log(string.format("Guard: heard %s at %.0f, %.0f", who, stimulus.location.x, stimulus.location.y))
    end
end
