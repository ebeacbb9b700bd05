{ A data set driven by a script of operations, one per line on standard
  input, one answer line per operation on standard output.

  Operations (names and numbers parted by blanks):
    reset N B     a new table ID (integer, required), NAME (string 20), PRICE
                  (float) with rows ID 1..N, NAME RowI, PRICE I*1.5, a data
                  source and a data link of B buffers; positioned on the first row
    first, last, next, prior, moveby D, recno R (sets RecNo)
    edit, insert, append, post, cancel, delete, clearfields
    set F V       the field's AsString (V may be empty); null F clears it
    locate K V O  Locate with key fields K (";" list), values V (";" list;
                  one value when K names one field; a value "#n" is the
                  integer n), options O: "-", "ci", "pk" or "ci,pk"
    lookup K V R  Lookup, the answer's r= shows the value(s)
    filter T      the Filter text (the rest of the line)
    filtered 0|1  Filtered
    bmsave K, bmgoto K, bmvalid K, bmcmp K L    bookmarks kept under a number
    bufcount B    the link's BufferCount
    active R      sets the link's ActiveRecord (and reads it back)
    window        the IDs the link's window holds, read through ActiveRecord
    disable, enable, findfirst, findnext, findlast, findprior, refresh
    readonly F    makes the field read-only

  The answer is
    r=<result or E:message>;st=<state>;rn=<RecNo>;rc=<RecordCount>;be=<Bof><Eof>;
    id=<ID text>;ev=<data set events>;ln=<link notifications>
  without rn and rc while the data set is filtered (the library counts the
  rows a filter hides there). }
program DataSetOracle;

{$mode objfpc}
{$H+}

uses
  SysUtils, Classes, DB, BufDataset, Variants;

type
  TEvents = class
    Log: string;
    procedure Add(const S: string);
    procedure BeforeOpen(DataSet: TDataSet);
    procedure AfterOpen(DataSet: TDataSet);
    procedure BeforeClose(DataSet: TDataSet);
    procedure AfterClose(DataSet: TDataSet);
    procedure BeforeInsert(DataSet: TDataSet);
    procedure AfterInsert(DataSet: TDataSet);
    procedure BeforeEdit(DataSet: TDataSet);
    procedure AfterEdit(DataSet: TDataSet);
    procedure BeforePost(DataSet: TDataSet);
    procedure AfterPost(DataSet: TDataSet);
    procedure BeforeCancel(DataSet: TDataSet);
    procedure AfterCancel(DataSet: TDataSet);
    procedure BeforeDelete(DataSet: TDataSet);
    procedure AfterDelete(DataSet: TDataSet);
    procedure BeforeScroll(DataSet: TDataSet);
    procedure AfterScroll(DataSet: TDataSet);
    procedure NewRecord(DataSet: TDataSet);
  end;

  TLogLink = class(TDataLink)
  public
    Events: TEvents;
    function Window: string;
  protected
    procedure ActiveChanged; override;
    procedure DataSetChanged; override;
    procedure DataSetScrolled(Distance: Integer); override;
    procedure EditingChanged; override;
    procedure RecordChanged(Field: TField); override;
    procedure LayoutChanged; override;
    procedure UpdateData; override;
  end;

var
  DS: TBufDataset;
  Source: TDataSource;
  Link: TLogLink;
  Events, LinkEvents: TEvents;
  Marks: array[0..9] of TBookmark;
  Line: string;

procedure TEvents.Add(const S: string);
begin
  if Log <> '' then Log := Log + ',';
  Log := Log + S;
end;

procedure TEvents.BeforeOpen(DataSet: TDataSet); begin Add('BeforeOpen'); end;
procedure TEvents.AfterOpen(DataSet: TDataSet); begin Add('AfterOpen'); end;
procedure TEvents.BeforeClose(DataSet: TDataSet); begin Add('BeforeClose'); end;
procedure TEvents.AfterClose(DataSet: TDataSet); begin Add('AfterClose'); end;
procedure TEvents.BeforeInsert(DataSet: TDataSet); begin Add('BeforeInsert'); end;
procedure TEvents.AfterInsert(DataSet: TDataSet); begin Add('AfterInsert'); end;
procedure TEvents.BeforeEdit(DataSet: TDataSet); begin Add('BeforeEdit'); end;
procedure TEvents.AfterEdit(DataSet: TDataSet); begin Add('AfterEdit'); end;
procedure TEvents.BeforePost(DataSet: TDataSet); begin Add('BeforePost'); end;
procedure TEvents.AfterPost(DataSet: TDataSet); begin Add('AfterPost'); end;
procedure TEvents.BeforeCancel(DataSet: TDataSet); begin Add('BeforeCancel'); end;
procedure TEvents.AfterCancel(DataSet: TDataSet); begin Add('AfterCancel'); end;
procedure TEvents.BeforeDelete(DataSet: TDataSet); begin Add('BeforeDelete'); end;
procedure TEvents.AfterDelete(DataSet: TDataSet); begin Add('AfterDelete'); end;
procedure TEvents.BeforeScroll(DataSet: TDataSet); begin Add('BeforeScroll'); end;
procedure TEvents.AfterScroll(DataSet: TDataSet); begin Add('AfterScroll'); end;
procedure TEvents.NewRecord(DataSet: TDataSet); begin Add('OnNewRecord'); end;

function TLogLink.Window: string;
var
  Saved, I: Integer;
begin
  Result := '';
  Saved := ActiveRecord;
  for I := 0 to RecordCount - 1 do
  begin
    ActiveRecord := I;
    if I > 0 then Result := Result + ' ';
    Result := Result + DataSet.FieldByName('ID').AsString;
  end;
  ActiveRecord := Saved;
end;

procedure TLogLink.ActiveChanged;
begin
  if Active then Events.Add('active') else Events.Add('inactive');
end;

procedure TLogLink.DataSetChanged;
begin
  Events.Add('changed ' + IntToStr(ActiveRecord) + '/' + IntToStr(RecordCount));
end;

procedure TLogLink.DataSetScrolled(Distance: Integer);
begin
  Events.Add('scrolled ' + IntToStr(Distance) + ' ' + IntToStr(ActiveRecord) + '/' +
    IntToStr(RecordCount));
end;

procedure TLogLink.EditingChanged;
begin
  if Editing then Events.Add('editing') else Events.Add('browsing');
end;

procedure TLogLink.RecordChanged(Field: TField);
begin
  if Field = nil then Events.Add('record') else Events.Add('record ' + Field.FieldName);
end;

procedure TLogLink.LayoutChanged;
begin
  Events.Add('layout');
end;

procedure TLogLink.UpdateData;
begin
  Events.Add('update');
end;

function Word(const S: string; N: Integer): string;
var
  Parts: TStringList;
begin
  Parts := TStringList.Create;
  try
    Parts.Delimiter := ' ';
    Parts.StrictDelimiter := True;
    Parts.DelimitedText := S;
    if N < Parts.Count then Result := Parts[N] else Result := '';
  finally
    Parts.Free;
  end;
end;

function Rest(const S: string; N: Integer): string;
var
  I, Count: Integer;
begin
  Count := 0;
  I := 1;
  while (I <= Length(S)) and (Count < N) do
  begin
    if S[I] = ' ' then Inc(Count);
    Inc(I);
  end;
  Result := Copy(S, I, MaxInt);
end;

function KeyValue(const S: string): Variant;
begin
  if (S <> '') and (S[1] = '#') then Result := StrToInt(Copy(S, 2, MaxInt))
  else if S = 'null' then Result := Null
  else Result := S;
end;

function KeyValues(const Keys, Values: string): Variant;
var
  Parts: TStringList;
  I: Integer;
begin
  if Pos(';', Keys) = 0 then Exit(KeyValue(Values));
  Parts := TStringList.Create;
  try
    Parts.Delimiter := ';';
    Parts.StrictDelimiter := True;
    Parts.DelimitedText := Values;
    Result := VarArrayCreate([0, Parts.Count - 1], varVariant);
    for I := 0 to Parts.Count - 1 do Result[I] := KeyValue(Parts[I]);
  finally
    Parts.Free;
  end;
end;

function Options(const S: string): TLocateOptions;
begin
  Result := [];
  if Pos('ci', S) > 0 then Include(Result, loCaseInsensitive);
  if Pos('pk', S) > 0 then Include(Result, loPartialKey);
end;

function ValueText(const V: Variant): string;
var
  I: Integer;
begin
  if VarIsArray(V) then
  begin
    Result := '[';
    for I := VarArrayLowBound(V, 1) to VarArrayHighBound(V, 1) do
    begin
      if I > VarArrayLowBound(V, 1) then Result := Result + ',';
      Result := Result + ValueText(V[I]);
    end;
    Result := Result + ']';
  end
  else if VarIsNull(V) then Result := 'null'
  else Result := VarToStr(V);
end;

procedure Reset(Count, Buffers: Integer);
var
  I: Integer;
begin
  Link.Free;
  Source.Free;
  DS.Free;
  DS := TBufDataset.Create(nil);
  DS.Name := 'Table';
  DS.FieldDefs.Add('ID', ftInteger, 0, True);
  DS.FieldDefs.Add('NAME', ftString, 20);
  DS.FieldDefs.Add('PRICE', ftFloat);
  DS.CreateDataset;
  for I := 1 to Count do
    DS.AppendRecord([I, 'Row' + IntToStr(I), I * 1.5]);
  DS.First;
  Source := TDataSource.Create(nil);
  Source.DataSet := DS;
  Link := TLogLink.Create;
  Link.Events := LinkEvents;
  Link.BufferCount := Buffers;
  Link.DataSource := Source;
  DS.BeforeInsert := @Events.BeforeInsert;
  DS.AfterInsert := @Events.AfterInsert;
  DS.BeforeEdit := @Events.BeforeEdit;
  DS.AfterEdit := @Events.AfterEdit;
  DS.BeforePost := @Events.BeforePost;
  DS.AfterPost := @Events.AfterPost;
  DS.BeforeCancel := @Events.BeforeCancel;
  DS.AfterCancel := @Events.AfterCancel;
  DS.BeforeDelete := @Events.BeforeDelete;
  DS.AfterDelete := @Events.AfterDelete;
  DS.BeforeScroll := @Events.BeforeScroll;
  DS.AfterScroll := @Events.AfterScroll;
  DS.OnNewRecord := @Events.NewRecord;
  DS.BeforeOpen := @Events.BeforeOpen;
  DS.AfterOpen := @Events.AfterOpen;
  DS.BeforeClose := @Events.BeforeClose;
  DS.AfterClose := @Events.AfterClose;
end;

function Run(const Op: string): string;
var
  Name: string;
  K: Integer;
  V: Variant;
begin
  Result := '';
  Name := Word(Op, 0);
  if Name = 'reset' then Reset(StrToInt(Word(Op, 1)), StrToIntDef(Word(Op, 2), 1))
  else if Name = 'first' then DS.First
  else if Name = 'last' then DS.Last
  else if Name = 'next' then DS.Next
  else if Name = 'prior' then DS.Prior
  else if Name = 'moveby' then Result := IntToStr(DS.MoveBy(StrToInt(Word(Op, 1))))
  else if Name = 'recno' then DS.RecNo := StrToInt(Word(Op, 1))
  else if Name = 'edit' then DS.Edit
  else if Name = 'insert' then DS.Insert
  else if Name = 'append' then DS.Append
  else if Name = 'post' then DS.Post
  else if Name = 'cancel' then DS.Cancel
  else if Name = 'delete' then DS.Delete
  else if Name = 'clearfields' then DS.ClearFields
  else if Name = 'refresh' then DS.Refresh
  else if Name = 'set' then DS.FieldByName(Word(Op, 1)).AsString := Rest(Op, 2)
  else if Name = 'null' then DS.FieldByName(Word(Op, 1)).Clear
  else if Name = 'readonly' then DS.FieldByName(Word(Op, 1)).ReadOnly := True
  else if Name = 'locate' then
    Result := BoolToStr(DS.Locate(Word(Op, 1), KeyValues(Word(Op, 1), Word(Op, 2)),
      Options(Word(Op, 3))), '1', '0')
  else if Name = 'lookup' then
    Result := ValueText(DS.Lookup(Word(Op, 1), KeyValues(Word(Op, 1), Word(Op, 2)), Word(Op, 3)))
  else if Name = 'filter' then DS.Filter := Rest(Op, 1)
  else if Name = 'filtered' then DS.Filtered := Word(Op, 1) = '1'
  else if Name = 'bmsave' then Marks[StrToInt(Word(Op, 1))] := DS.GetBookmark
  else if Name = 'bmgoto' then DS.GotoBookmark(Marks[StrToInt(Word(Op, 1))])
  else if Name = 'bmvalid' then
    Result := BoolToStr(DS.BookmarkValid(Marks[StrToInt(Word(Op, 1))]), '1', '0')
  else if Name = 'bmcmp' then
  begin
    K := DS.CompareBookmarks(Marks[StrToInt(Word(Op, 1))], Marks[StrToInt(Word(Op, 2))]);
    if K < 0 then K := -1 else if K > 0 then K := 1;
    Result := IntToStr(K);
  end
  else if Name = 'bufcount' then Link.BufferCount := StrToInt(Word(Op, 1))
  else if Name = 'active' then
  begin
    Link.ActiveRecord := StrToInt(Word(Op, 1));
    Result := IntToStr(Link.ActiveRecord) + ':' + DS.FieldByName('ID').AsString;
  end
  else if Name = 'window' then Result := Link.Window
  else if Name = 'disable' then DS.DisableControls
  else if Name = 'enable' then DS.EnableControls
  else if Name = 'findfirst' then Result := BoolToStr(DS.FindFirst, '1', '0')
  else if Name = 'findnext' then Result := BoolToStr(DS.FindNext, '1', '0')
  else if Name = 'findlast' then Result := BoolToStr(DS.FindLast, '1', '0')
  else if Name = 'findprior' then Result := BoolToStr(DS.FindPrior, '1', '0')
  else Result := '?' + Name;
end;

{ An empty data set shows no record (the library would read a stale buffer). }
function IdText: string;
begin
  if DS.IsEmpty then Result := '-' else Result := DS.FieldByName('ID').AsString;
end;

function Describe(const R: string): string;
begin
  Result := 'r=' + R + ';st=' + IntToStr(Ord(DS.State));
  if not DS.Filtered then
    Result := Result + ';rn=' + IntToStr(DS.RecNo) + ';rc=' + IntToStr(DS.RecordCount);
  Result := Result + ';be=' + BoolToStr(DS.BOF, '1', '0') +
    BoolToStr(DS.EOF, '1', '0') + ';id=' + IdText +
    ';ev=' + Events.Log + ';ln=' + LinkEvents.Log;
end;

var
  R: string;
begin
  Events := TEvents.Create;
  LinkEvents := TEvents.Create;
  while not EOF(Input) do
  begin
    ReadLn(Line);
    Events.Log := '';
    LinkEvents.Log := '';
    try
      R := Run(Line);
    except
      on E: Exception do R := 'E:' + E.Message;
    end;
    try
      WriteLn(Describe(R));
    except
      on E: Exception do WriteLn('r=' + R + ';describe=E:' + E.Message);
    end;
  end;
end.
