-- Hand-run peer of BM_DrawTextFrame in bench/render/glyph_cache_bench.cpp
-- (not run by the tests): 200 lines of 40 characters per frame printed with
-- LOVE 11.4's love.graphics.print in DejaVu Sans at 21 pixels (16 points at
-- 96 dots per inch) into a 640 x 480 canvas, the GPU's work finished each
-- frame by a one-pixel read-back. Run headless with
--     xvfb-run -s "-screen 0 640x480x24" love bench/render/love_text
-- It prints the mean milliseconds per frame over 200 frames and quits;
-- compare with BM_DrawTextFrame on the same machine and driver.

local LINES, FRAMES = 200, 200
local TEXT = "The quick brown fox jumps over 13 dogs."
local font, canvas
local frame, total = 0, 0

function love.load()
    love.window.setMode(640, 480, {vsync = 0})
    canvas = love.graphics.newCanvas(640, 480)
    -- The font lies outside the game's folder, where love.filesystem cannot
    -- reach: read it with Lua's io and hand LOVE the bytes.
    local file = assert(io.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb"))
    local bytes = file:read("*a")
    file:close()
    font = love.graphics.newFont(love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), 21)
    love.graphics.setFont(font)
end

function love.draw()
    local start = love.timer.getTime()
    love.graphics.setCanvas(canvas)
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.setColor(1, 1, 1, 1)
    for i = 0, LINES - 1 do
        love.graphics.print(TEXT, (i * 37) % 200, (i * 2) % 460)
    end
    love.graphics.setCanvas()
    canvas:newImageData(1, 1, 0, 0, 1, 1)
    total = total + (love.timer.getTime() - start)
    frame = frame + 1
    if frame == FRAMES then
        print(string.format("LOVE: %.2f ms per frame of %d printed lines", total / FRAMES * 1000, LINES))
        love.event.quit()
    end
end
