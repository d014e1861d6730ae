# Sourced by the interface checks of the plug-ins and of the C library.
#
# self_bound_forwarders FILE IMPORTS: the names among exp, log,
# pthread_once, pthread_create and pthread_join that FILE defines (a
# forwarder of glibc_floor.c) while IMPORTS (its imported NAME@VERSION
# lines) hold no NAME@GLIBC_2.2.5. Built where name@GLIBC_2.2.5 is the
# default version, the linker binds such a forwarder's call to the forwarder
# itself, a call that never returns.
# Prints "no-symbol-table" where FILE has none to read.
self_bound_forwarders() {
    local symtab name
    symtab=$(readelf -sW "$1")
    echo "$symtab" | grep -q "Symbol table '.symtab'" || { echo no-symbol-table; return; }
    for name in exp log pthread_once pthread_create pthread_join; do
        [ -n "$(echo "$symtab" | awk -v n="$name" '$8 == n && $7 != "UND" && $4 == "FUNC"')" ] || continue
        echo "$2" | grep -qx "$name@GLIBC_2.2.5" || echo "$name"
    done
}
