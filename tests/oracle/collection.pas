{ Collections of the class library, one case per line on standard input, one
  answer line per case on standard output.

  A case is a list of commands separated by " | ", run on a fresh
  TCollection of TCollectionItem:
    add | insert I | delete I | move I J (Items[I].Index := J)
    exchange I J | clear | ?ids | ?count | ?index ID
  "?ids" answers the items' IDs in order as [a,b,...]; "?index ID" the index
  of the item with that ID (-1 when none). A failure answers "!" with the
  exception's class and message and ends the case. }
program CollectionOracle;

{$mode objfpc}
{$H+}

uses
  SysUtils, Classes;

{$I commands.inc}

function Word(const command: string; n: Integer): string;
var
  parts: TStringArray;
begin
  parts := command.Split([' ']);
  if n < Length(parts) then Result := parts[n] else Result := '';
end;

function RunCase(const line: string): string;
var
  c: TCollection;
  command, answer, ids: string;
  i: Integer;
  item: TCollectionItem;

  procedure Say(const text: string);
  begin
    if answer <> '' then answer := answer + ' | ';
    answer := answer + text;
  end;

begin
  answer := '';
  c := TCollection.Create(TCollectionItem);
  try
    try
      for command in SplitCommands(line) do
      begin
        if Word(command, 0) = 'add' then c.Add
        else if Word(command, 0) = 'insert' then c.Insert(StrToInt(Word(command, 1)))
        else if Word(command, 0) = 'delete' then c.Delete(StrToInt(Word(command, 1)))
        else if Word(command, 0) = 'move' then
          c.Items[StrToInt(Word(command, 1))].Index := StrToInt(Word(command, 2))
        else if Word(command, 0) = 'exchange' then
          c.Exchange(StrToInt(Word(command, 1)), StrToInt(Word(command, 2)))
        else if Word(command, 0) = 'clear' then c.Clear
        else if Word(command, 0) = '?count' then Say(IntToStr(c.Count))
        else if Word(command, 0) = '?ids' then
        begin
          ids := '[';
          for i := 0 to c.Count - 1 do
          begin
            if i > 0 then ids := ids + ',';
            ids := ids + IntToStr(c.Items[i].ID);
          end;
          Say(ids + ']');
        end
        else if Word(command, 0) = '?index' then
        begin
          item := c.FindItemID(StrToInt(Word(command, 1)));
          if item = nil then Say('-1') else Say(IntToStr(item.Index));
        end
        else raise Exception.Create('bad case: ' + command);
      end;
    except
      on e: Exception do Say('!' + e.ClassName + ': ' + e.Message);
    end;
  finally
    c.Free;
  end;
  Result := answer;
end;

var
  line: string;
begin
  while not EOF(Input) do
  begin
    ReadLn(line);
    WriteLn(RunCase(line));
  end;
end.
