# bash completion for the programs of the Vexil tool set. Installed once per program name, so
# that bash-completion loads it on first use of any of them.

_vexil_toolset()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options
    case ${COMP_WORDS[0]##*/} in
    VexilAnimationViewer)
        options="--help --version --tile --frames --fps --position --key --background --zoom --play --tag --json --grid --export"
        case $prev in
        --export)
            COMPREPLY=($(compgen -f -X '!*.@(gif|GIF|webp|WEBP)' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
        --json)
            COMPREPLY=($(compgen -f -X '!*.@(json|JSON)' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
        --zoom)
            COMPREPLY=($(compgen -W "1 2 3 4 6 8 12 16" -- "$cur"))
            return
            ;;
        --play)
            COMPREPLY=($(compgen -W "once loop pingpong" -- "$cur"))
            return
            ;;
        --tile | --frames | --fps | --position | --key | --background | --tag | --grid)
            return
            ;;
        esac
        ;;
    GlowSmith)
        options="--help --version --output --size --p1 --p2 --invert --background --alpha --colour"
        case $prev in
        --output)
            COMPREPLY=($(compgen -f -X '!*.@(bmp|BMP|png|PNG)' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
        --size)
            COMPREPLY=($(compgen -W "64 128 256 512 1024 2048 4096" -- "$cur"))
            return
            ;;
        --p1 | --p2 | --background | --colour)
            return
            ;;
        esac
        ;;
    VexilInstaller)
        options="--help --version --preview --apply --prefix --kit-folder --headers-folder --copy-libraries --yes"
        case $prev in
        --prefix | --kit-folder | --headers-folder)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        esac
        ;;
    AdapterSheet)
        options="--help --version --output --json"
        case $prev in
        --output)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        esac
        ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ ${COMP_WORDS[0]##*/} == VexilAnimationViewer ]]; then
        COMPREPLY=($(compgen -f -X '!*.@(bmp|BMP|png|PNG|jpg|JPG|jpeg|JPEG|gif|GIF)' -- "$cur") $(compgen -d -- "$cur"))
    fi
}
complete -F _vexil_toolset VexilAnimationViewer GlowSmith VexilInstaller AdapterSheet
