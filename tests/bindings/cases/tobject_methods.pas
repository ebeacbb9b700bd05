program p;
var L: TStringList;
  m: Variant;

function NameOfNil: Integer;
var O: TObject;
begin
  Result := O.CLASSNAME;
end;

function FreeNil: Integer;
var O: TObject;
begin
  O.Free;
end;

function SizeOfNil: Integer;
var O: TObject;
begin
  Result := O.INSTANCESIZE;
end;

function CountAfterFree: Integer;
var L: TStringList;
begin
  L := L.Create;
  L.Free;
  Result := L.Count;
end;

function DispatchText: Integer;
var m: Variant;
begin
  m := 'abc';
  Owner1.DISPATCH(m);
end;

begin
  L := L.Create;
  OutType(L.CLASSNAME);
  Out(L.CLASSNAMEIS('tstringlist'));
  Out(L.CLASSNAMEIS('TStrings'));
  Out(L.INSTANCESIZE > 0);
  Out(VARTYPE(L.INSTANCESIZE));
  Out(Owner1.CLASSNAME);
  Try('NameOfNil');
  Try('FreeNil');
  Try('SizeOfNil');
  L.CLEANUPINSTANCE;
  L.Add('kept');
  Out(L.Strings[0]);
  L.Free;
  Try('CountAfterFree');
  m := 12;
  Owner1.DISPATCH(m);
  Owner1.DEFAULTHANDLER(m);
  OutType(m);
  Try('DispatchText');
end.
