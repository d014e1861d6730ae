# Sourced by the interface checks of the plug-ins and of the C library.
#
# version_floor IMPORTS: for the floor of the systems a binary loads on,
# glibc 2.17 and libgcc_s 4.8.0, and IMPORTS (its imported NAME@VERSION
# lines), one line "highest GLIBC version imported: V (floor GLIBC_2.17)"
# per floor, and one line "above FLOOR: NAME@VERSION ..." for each version
# above it.
version_floor() {
    local floor prefix versions highest v
    for floor in GLIBC_2.17 GCC_4.8.0; do
        prefix=${floor%%_*}_
        versions=$(echo "$1" | sed -n "s/.*@\(${prefix}[0-9.]*\)\$/\1/p" | sort -uV)
        highest=$(echo "$versions" | tail -n 1)
        echo "highest ${prefix%_} version imported: ${highest:-none} (floor $floor)"
        for v in $versions; do
            [ "$(printf '%s\n%s\n' "$v" "$floor" | sort -V | tail -n 1)" = "$floor" ] && continue
            echo "above $floor: $(echo "$1" | grep "@$v\$" | tr '\n' ' ')"
        done
    done
}
