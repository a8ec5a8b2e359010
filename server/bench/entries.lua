-- wrk: every request a new, valid entry (score, check and a name of its own), as the game sends.
local offset, m1, m2 = 1000000, 131, 251
local counter = 0
id = 0  -- a global: setup() gives each thread its own

function setup(thread)
    id = id + 1
    thread:set("id", id)
end

function request()
    counter = counter + 1
    local score = math.random(0, 999999)
    local check = (score % m1) * (score % m2)
    local name = string.format("bench%%20%d-%d", id, counter)
    return wrk.format("GET", string.format("/ranking?%d+%d+%s", score + offset, check, name))
end
