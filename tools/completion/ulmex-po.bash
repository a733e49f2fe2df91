# bash completion for ulmex-po
_ulmex_po() {
  local cur prev words cword
  _init_completion || return
  local command=${words[1]-} sub=${words[2]-}
  case $prev in
    --node | --connect | --remote | --password | --expires | --user | --domain) return ;;
    --post-office | --local)
      _filedir -d
      return
      ;;
  esac
  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "init user workstation passwd check compact domain --help --version" -- "$cur"))
    return
  fi
  local options=""
  case $command in
    init) options="--node --connect --remote --domain --help" ;;
    user)
      if ((cword == 2)); then
        COMPREPLY=($(compgen -W "add remove list --help" -- "$cur"))
        return
      fi
      case $sub in
        add) options="--password --clear-password --checksum --expires --help" ;;
        remove) options="--help" ;;
        list) options="--json --help" ;;
      esac
      ;;
    workstation) options="--user --password --post-office --local --help" ;;
    passwd) options="--password --clear-password --checksum --help" ;;
    check) options="--json --repair --yes --help" ;;
    compact) options="--help" ;;
    domain) options="--none --help" ;;
  esac
  if [[ $cur == -* || $command == workstation ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    _filedir -d  # the post office's directory
  fi
} && complete -F _ulmex_po ulmex-po
