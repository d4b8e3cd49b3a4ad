# harnolt_resources(<target> <script.rc>): compiles a resource script into the target.
# (Filled in with the resource compiler.)
function(harnolt_resources target script)
endfunction()
