-- The scalar loop of the engine benchmark's model, for comparison.
local i, s = 0, 0
while i < 30000000 do
  s = s + 3
  if s > 1000 then
    s = s - 1000
  end
  i = i + 1
end
print(s)
