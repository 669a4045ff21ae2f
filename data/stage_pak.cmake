# Copies an archive's source folder into a staging folder and adds placeholder font entries
# for every font the program loads that the sample content does not have yet, so start-up
# gets past its font step. Arguments: -DSRC=... -DDST=... -DFONTS="A;L" (name prefixes).
file(REMOVE_RECURSE ${DST})
file(MAKE_DIRECTORY ${DST})
file(COPY ${SRC}/ DESTINATION ${DST} PATTERN ".*" EXCLUDE)
foreach(prefix ${FONTS})
    foreach(n RANGE 1 9)
        set(name ${prefix}${n}.FNT)
        file(GLOB existing ${DST}/${name})
        if(NOT existing AND NOT EXISTS ${DST}/${name})
            file(WRITE ${DST}/${name} "placeholder font: no glyphs yet\n")
        endif()
    endforeach()
endforeach()
