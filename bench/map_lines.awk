# The keyword mapping of the conversion pass with the map held in memory: the baseline that the
# pass is timed against. Run with LC_ALL=C (so tolower() lowers A to Z only) as
#   awk -v map=veskar.dat -v target=OUT.CFG -f map_lines.awk SOURCE.CFG > /dev/null
# Shown lines go to standard output, output lines to the target, both with CR LF.
BEGIN {
  RS = "\r\n"; ORS = "\r\n"
  while ((getline kind < map) > 0) {
    getline keyword < map
    getline replacement < map
    ++n
    kinds[n] = kind; keywords[n] = keyword; lengths[n] = length(keyword); targets[n] = replacement
  }
  close(map)
}
substr($0, 1, 1) == ";" { next }
{
  print
  lowered = tolower($0)
  for (i = 1; i <= n; ++i) {
    if (substr(lowered, 1, lengths[i]) != keywords[i]) continue
    rest = substr($0, lengths[i] + 1)
    if (kinds[i] == "1") {
      print targets[i] rest > target
    } else if (kinds[i] == "0") {
      value = rest + 0
      print targets[i] (value < 0 ? "" : " ") value > target
    }
  }
}
