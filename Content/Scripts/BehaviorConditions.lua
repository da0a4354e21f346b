-- Conditions of the behaviour trees: one global table per decorator, named by its "FunctionName",
-- with evaluate(self, entity, blackboard) returning true or false.
--
-- This file is also run on its own to find its global tables: its top level only defines tables
-- and functions. Its class table is empty; the asset loader wants one in every script.
---@class BehaviorConditions : Script
BehaviorConditions = {}

-- A guard keeps its rounds unless its blackboard says it is off duty.
IsOnDuty = {}

function IsOnDuty:evaluate(e, bb)
    if bb ~= nil and bb:HasEntry("OffDuty") then
        return not bb:GetBool("OffDuty")
    end
    return true
end

-- True while the guard has posts to walk between.
HasPosts = {}

function HasPosts:evaluate(e, bb)
    return GuardPosts ~= nil and #GuardPosts.points > 0
end
