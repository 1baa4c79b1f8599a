-- Hand-run peer of bench/render/vertex_buffer_bench.cpp (not run by the
-- tests): the same 10,000 small triangles (30,000 vertices of position and
-- colour) in one Mesh of usage "static", drawn 10 times per frame with LOVE
-- 11.4 into a 640 x 480 canvas, the GPU's work finished each frame by a
-- one-pixel read-back. Run headless with
--     xvfb-run -s "-screen 0 640x480x24" love bench/render/love_mesh
-- It prints the mean milliseconds per frame over 200 frames and quits;
-- compare with BM_FrozenSubmission of vertex_buffer_bench on the same
-- machine and driver (run that one under xvfb-run too, or on the offscreen
-- driver).

local TRIANGLES, SUBMISSIONS, FRAMES = 10000, 10, 200
local mesh, canvas
local frame, total = 0, 0

function love.load()
    love.window.setMode(640, 480, {vsync = 0})
    canvas = love.graphics.newCanvas(640, 480)
    local rng = love.math.newRandomGenerator(11)
    local vertices = {}
    for i = 1, TRIANGLES do
        local x, y = rng:random(0, 631), rng:random(0, 471)
        local r, g, b = rng:random(), rng:random(), rng:random()
        vertices[#vertices + 1] = {x, y, 0, 0, r, g, b, 1}
        vertices[#vertices + 1] = {x + 8, y, 0, 0, r, g, b, 1}
        vertices[#vertices + 1] = {x, y + 8, 0, 0, r, g, b, 1}
    end
    mesh = love.graphics.newMesh(vertices, "triangles", "static")
end

function love.draw()
    local start = love.timer.getTime()
    love.graphics.setCanvas(canvas)
    love.graphics.clear(0, 0, 0, 1)
    for i = 1, SUBMISSIONS do
        love.graphics.draw(mesh)
    end
    love.graphics.setCanvas()
    canvas:newImageData(1, 1, 0, 0, 1, 1)
    total = total + (love.timer.getTime() - start)
    frame = frame + 1
    if frame == FRAMES then
        print(string.format("LOVE: %.2f ms per frame of %d mesh draws", total / FRAMES * 1000, SUBMISSIONS))
        love.event.quit()
    end
end
